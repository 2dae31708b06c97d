// Effects page forwarding speed (offscreen, one core, no network): 64
// supplies of 8 ports, every port selected, four fixtures a port. One engine
// tick runs the fixed colour over the selection, has the map model compose
// 512 port-out frames and lets the page forward each to the task layer.
// Figures: µs per tick with forwarding, the same tick with the page's gate
// closed (the floor: effects and composition alone), the forwarding share,
// and the frames forwarded per tick (must equal the selected ports).
#include "DataSupply.h"
#include "EffectEngine.h"
#include "EffectsPage.h"
#include "EffectsPageKeypad.h"
#include "Light.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "ZQColorLibrary.h"

#include <QApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSupplies = 64;
constexpr int kPorts = 8;
constexpr int kLightsPerPort = 4;
constexpr int kWarmTicks = 20;
constexpr int kTimedTicks = 400;
constexpr double kGoalMs = 0.5;

class NoKeypad : public EffectsPageKeypad
{
public:
    QWidget *createEffectsPage() override { return new QWidget; }
    void initializeToActiveScene(QWidget *) override {}
    void setAddress(const QString &) override {}
};

// Median µs of one tick over the timed ticks.
double medianTickUs(EffectsPage &page)
{
    EffectEngine *engine = page.effectEngine();
    QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kWarmTicks; ++i) {
        now = now.addMSecs(25);
        engine->handleTimer(now);
    }
    std::vector<double> us;
    us.reserve(kTimedTicks);
    for (int i = 0; i < kTimedTicks; ++i) {
        now = now.addMSecs(25);
        const auto start = Clock::now();
        engine->handleTimer(now);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir library;
    ZQColorLibrary::setApplicationSupportRoot(library.path());
    NoKeypad keypad;
    EffectsPageKeypad::setInstance(&keypad);

    MapModel model;
    QList<QPair<quint64, int>> selection;
    quint64 lightUid = 100000;
    for (int s = 0; s < kSupplies; ++s) {
        auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
        const quint64 uid = 5000 + quint64(s);
        supply->setUID(uid);
        supply->setVersion(2);
        supply->setPortCount(kPorts);
        for (int p = 0; p < kPorts; ++p)
            supply->setPortNumber(p, quint8(p + 1));
        supply->setIPAddress(QHostAddress(QStringLiteral("10.1.%1.%2").arg(s / 200).arg(s % 200 + 10)));
        supply->setSerialNumber(uid);
        supply->setOutputEnabled(true);
        model.addDataSupply(supply);
        selection.append({uid, -1});
        for (int p = 0; p < kPorts; ++p) {
            for (int l = 0; l < kLightsPerPort; ++l) {
                auto *light = new Light();
                light->setUID(lightUid++);
                light->setDataSupplyUID(uid);
                light->setPortNumber(quint8(p));
                light->setChannel(l * 3);
                model.addLight(light);
                supply->addLight(light->uid());
            }
        }
    }

    EffectsPage page;
    page.setMapModel(&model);
    page.setActive(true);
    page.handleSelectedDevicesChanged({}, selection, {});
    page.setPaused(true); // the bench calls the ticks itself

    long forwarded = 0;
    QObject::connect(NetworkActivity::getInstance(), &NetworkActivity::forwardSendPortOutFrames,
                     [&forwarded](const QList<VexaLightDataInterface::PortOutFrame> &frames) {
                         forwarded += long(frames.size());
                     });

    const int ports = int(page.selectedPorts().size());
    const double withForwarding = medianTickUs(page);
    const double perTick = double(forwarded) / double(kWarmTicks + kTimedTicks);

    page.handleDiscoveryOnSelectedEnd(true); // gate closed: nothing forwarded
    forwarded = 0;
    const double floor = medianTickUs(page);
    const long forwardedClosed = forwarded;

    const double share = withForwarding - floor;
    std::printf("effects page forwarding: %d supplies x %d ports, %d fixtures\n", kSupplies, kPorts,
                kSupplies * kPorts * kLightsPerPort);
    std::printf("  selected ports:                 %d\n", ports);
    std::printf("  frames forwarded per tick:      %.1f (must equal the ports: %s)\n", perTick,
                perTick == double(ports) ? "yes" : "NO");
    std::printf("  frames forwarded, gate closed:  %ld\n", forwardedClosed);
    std::printf("  tick with forwarding:           %.1f us (median of %d)\n", withForwarding, kTimedTicks);
    std::printf("  floor, gate closed:             %.1f us\n", floor);
    std::printf("  forwarding share:               %.1f us (goal <= %.0f us)\n", share, kGoalMs * 1000);
    std::printf("  ratio tick / floor:             %.2f\n", floor > 0 ? withForwarding / floor : 0.0);
    EffectsPageKeypad::setInstance(nullptr);
    return perTick == double(ports) ? 0 : 1;
}
