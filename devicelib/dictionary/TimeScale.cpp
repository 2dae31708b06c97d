/*
 * Scales waits by one factor, taken on first use from the environment, then the settings, then 1.
 * It is kept from then on, so later changes to either source are not seen.
 */
#include "dictionary/TimeScale.h"

#include "dictionary/SettingsStore.h"

#include <QSettings>
#include <QtGlobal>

#include <atomic>
#include <cmath>

namespace {

// Can mark "not read yet" because readFactor() and setFactor() never yield a negative factor.
constexpr double kUnset = -1.0;
std::atomic<double> s_factor{kUnset};

double readFactor()
{
    bool ok = false;
    const double fromEnv = qEnvironmentVariable("VEXA_TIME_SCALE").toDouble(&ok);
    if (ok && fromEnv > 0.0 && std::isfinite(fromEnv))
        return fromEnv;
    const double fromSettings = SettingsStore::open()->value("testing/time_scale", 1.0).toDouble(&ok);
    if (ok && fromSettings > 0.0 && std::isfinite(fromSettings))
        return fromSettings;
    return 1.0;
}

} // namespace

double TimeScale::factor()
{
    double f = s_factor.load();
    if (f == kUnset) {
        f = readFactor();
        s_factor.store(f);
    }
    return f;
}

void TimeScale::setFactor(double factor)
{
    // 0 leaves every scaled wait at its floor; what is not a number or is
    // negative counts as 1.
    s_factor.store(factor >= 0.0 && std::isfinite(factor) ? factor : 1.0);
}

int TimeScale::scaled(int ms, int floorMs)
{
    // With factor 0.01, 5000 ms become 50, while 20 ms round to 0 and are lifted to the floor.
    const double value = std::round(ms * factor());
    if (value < floorMs)
        return floorMs;
    if (value > 0x7fffffff)
        return 0x7fffffff;
    return static_cast<int>(value);
}
