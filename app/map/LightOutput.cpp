#include "Light.h"

#include "ColorConversion.h"
#include "ColorUtils.h"
#include "LightArena.h"
#include "LightColorMemo.h"
#include "MapModel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

// A light's part of the frame: the colours the effects lay on it, and the
// DMX bytes it writes into its port's buffer (or reads from one).

namespace {

// Runs converted lately on this thread, in front of the shared cache: a run
// is a pure function of its key, so a remembered run is the run. Each slot
// keeps the last key whose hash picked it.
struct RecentRun
{
    bool used = false;
    ColorCacheKey key;
    unsigned char bytes[Light::MaxOutputBytes];
};

constexpr int kRecentRuns = 1024;

RecentRun &recentRun(const ColorCacheKey &key)
{
    thread_local std::unique_ptr<RecentRun[]> runs(new RecentRun[kRecentRuns]);
    const size_t hash = qHash(key, 0) ^ size_t(key.rawChannelCount) ^ size_t(key.bytesPerChannel) << 3
        ^ size_t(key.profileId) << 5 ^ size_t(key.duplication) << 11 ^ size_t(key.tintlock3) << 12;
    return runs[(hash ^ (hash >> 17)) & (kRecentRuns - 1)];
}

void remember(RecentRun &slot, const ColorCacheKey &key, const unsigned char *bytes)
{
    slot.key = key;
    std::memcpy(slot.bytes, bytes, sizeof slot.bytes);
    slot.used = true;
}

} // namespace

ZQColor Light::layOver(const ZQColor &top, const ZQColor &bottom, double weight) const
{
    return LightColorMemo::mix(top, bottom, weight);
}

void Light::addZQColorProperty(const ZQColor &color, int priority, double transparency, double weight)
{
    Q_UNUSED(transparency);
    Q_UNUSED(weight);
#if defined(__GNUC__) || defined(__clang__)
    // Effects mostly walk the lights in the order they were made, which the
    // arena keeps in memory: the light a few blocks on is asked for now (a
    // prefetch never faults, wherever it points).
    constexpr std::uintptr_t kAhead = 4 * LightArena::blockBytes(sizeof(Light));
    const std::uintptr_t self = reinterpret_cast<std::uintptr_t>(this);
    const std::uintptr_t colour = reinterpret_cast<std::uintptr_t>(&m_color) - self;
    const std::uintptr_t flags = reinterpret_cast<std::uintptr_t>(&m_isFirstColorOfFrame) - self;
    __builtin_prefetch(reinterpret_cast<const void *>(self + kAhead + colour), 1);
    __builtin_prefetch(reinterpret_cast<const void *>(self + kAhead + flags), 1);
#endif
    if (m_isFirstColorOfFrame) {
        m_isFirstColorOfFrame = false;
        m_color = layOver(color, m_color, 1.0);
        m_priority = priority;
        m_colorCount = 1;
    } else if (priority > m_priority) {
        m_color = layOver(color, m_color, 1.0);
        m_priority = priority;
    } else if (priority == m_priority) {
        const double k = double(m_colorCount);
        m_colorCount += 1;
        m_color = layOver(color, m_color, 1.0 - k / (k + 1.0));
    }
}

void Light::setScreenColor(const QColor &color, int priority)
{
    if (m_isFirstScreenColorOfFrame || priority > m_screenPriority) {
        m_isFirstScreenColorOfFrame = false;
        m_screenColor = LightColorMemo::screenMix(color, m_screenColor, 1.0);
        m_screenPriority = priority;
    } else if (priority == m_screenPriority) {
        const double n = double(m_colorCount);
        const double weight = n > 0 ? 1.0 - (n - 1.0) / n : 1.0;
        m_screenColor = LightColorMemo::screenMix(color, m_screenColor, weight);
    }
}

void Light::setTransparency(double alpha)
{
    m_color.setAlphaF(alpha);
}

void Light::setBrightness(double factor)
{
    double h, s, v, a;
    m_color.getHsvF(&h, &s, &v, &a);
    const bool flag = m_color.getTintlockEnabled();
    m_color.setHsvF(h, s, factor * v, a, m_color.getTintlockProfileId());
    if (m_color.isValid())
        m_color.setTintlockEnabled(flag);
}

void Light::postProcessProperties(bool save)
{
    if (save) {
        m_savedColor = m_color;
        resetProperties();
    } else {
        m_color = layOver(m_savedColor, m_color, 1.0);
        m_savedColor = ZQColor();
    }
}

void Light::resetProperties()
{
    // The transparent black depends on three settings only; it is made again
    // when one of them changed since the last reset.
    if (!m_blackOfKind.isValid() || m_blackRawCount != m_rawChannelCount || m_blackProfile != m_profileId
        || m_blackTintlock != m_tintlockEnabled) {
        m_blackOfKind = transparentBlack();
        m_blackRawCount = m_rawChannelCount;
        m_blackProfile = m_profileId;
        m_blackTintlock = m_tintlockEnabled;
    }
    m_color = m_blackOfKind;
    m_isFirstColorOfFrame = true;
    static const QColor black(Qt::black);
    m_screenColor = black;
    m_isFirstScreenColorOfFrame = true;
    m_priority = 0;
    m_screenPriority = 0;
}

int Light::outputByteCount() const
{
    const int raw = std::clamp(m_rawChannelCount, 1, MaxRawChannels);
    return raw * m_bytesPerChannel * (m_duplication ? 2 : 1);
}

void Light::outputProperties(unsigned char *buffer, int length)
{
    if (!buffer)
        return;
    const bool tintlock3 = m_map && m_map->getUseTintlock3();
    const int n = outputByteCount();
    if (!m_color.isValid() || m_channel < 0 || qint64(m_channel) + n > length)
        return;

    // The run depends on the converter too: a switch of it converts again.
    if (m_color == m_lastOutputColor && m_lastOutputTintlock3 == tintlock3) {
        std::memcpy(buffer + m_channel, m_outputBytes, size_t(n));
        return;
    }
    m_lastOutputColor = m_color;
    m_cacheKey.color = m_color;
    m_cacheKey.tintlock3 = tintlock3;
    m_lastOutputTintlock3 = tintlock3;

    // Runs on the GUI thread, where the cache is made.
    ensureColorCache();
    RecentRun &recent = recentRun(m_cacheKey);
    if (recent.used && recent.key == m_cacheKey) {
        std::memcpy(m_outputBytes, recent.bytes, sizeof m_outputBytes);
        std::memcpy(buffer + m_channel, m_outputBytes, size_t(n));
        return;
    }
    if (s_colorCache->size() > 0) {
        if (const QByteArray *run = s_colorCache->object(m_cacheKey)) {
            const int size = std::min<int>(int(run->size()), MaxOutputBytes);
            std::memcpy(m_outputBytes, run->constData(), size_t(size));
            remember(recent, m_cacheKey, m_outputBytes);
            std::memcpy(buffer + m_channel, m_outputBytes, size_t(n));
            return;
        }
    }

    std::memset(m_outputBytes, 0, sizeof(m_outputBytes));
    if (tintlock3) {
        QByteArray out;
        ColorConversion::convertZQColorToDMX(ZQColor(m_color), out, quint64(quint32(m_profileId)), m_tintlockEnabled,
                                             m_bytesPerChannel, int(m_dimmingCurve), quint8(n));
        std::memcpy(m_outputBytes, out.constData(), size_t(std::min<qsizetype>(out.size(), MaxOutputBytes)));
    } else {
        ColorUtils::convertZQColorToDMX(m_color, m_outputBytes, m_bytesPerChannel, int(m_dimmingCurve));
    }

    const int raw = std::clamp(m_rawChannelCount, 1, MaxRawChannels);
    const int runBytes = raw * m_bytesPerChannel;
    if (m_ledChemistry == 251 || m_ledChemistry == 252) {
        m_outputBytes[runBytes - 1] = 0;
        if (m_bytesPerChannel == 2)
            m_outputBytes[runBytes - 2] = 0;
    }
    if (m_duplication) {
        if (m_ledChemistry == 254) {
            const int b = m_bytesPerChannel;
            if (6 * b <= MaxOutputBytes) {
                std::memcpy(m_outputBytes + 4 * b, m_outputBytes + 3 * b, size_t(b));
                std::memcpy(m_outputBytes + 5 * b, m_outputBytes + 3 * b, size_t(b));
            }
        } else {
            std::memcpy(m_outputBytes + runBytes, m_outputBytes, size_t(runBytes));
        }
    }

    const int cost = int(s_colorCache->size() / 10);
    s_colorCache->insert(m_cacheKey, new QByteArray(reinterpret_cast<const char *>(m_outputBytes), n), cost);
    remember(recent, m_cacheKey, m_outputBytes);
    std::memcpy(buffer + m_channel, m_outputBytes, size_t(n));
}

void Light::inputProperties(const unsigned char *buffer, int length)
{
    // The colours' channels, also of a fixture that listens on more.
    const int count = outputByteCount();
    if (!buffer || m_channel < 0 || qint64(m_channel) + count > length)
        return;
    QList<int> values;
    values.reserve(count + 1);
    values.append(1);
    for (int i = 0; i < count; ++i)
        values.append(buffer[m_channel + i]);

    ColorUtils::ChannelConfiguration configuration;
    switch (m_ledChemistry) {
    case 0:
        configuration = ColorUtils::RGB;
        break;
    case 1:
        configuration = ColorUtils::RGBA;
        break;
    case 2:
        configuration = ColorUtils::RGBW;
        break;
    case 4:
        configuration = ColorUtils::RGBWW;
        break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        configuration = ColorUtils::SingleChannel;
        break;
    case 14:
        configuration = ColorUtils::xW3;
        break;
    case 15:
        configuration = ColorUtils::yW4;
        break;
    case 251:
        configuration = ColorUtils::yW2;
        break;
    default:
        switch (count) {
        case 3:
            configuration = ColorUtils::RGB;
            break;
        case 4:
            configuration = ColorUtils::RGBA;
            break;
        case 5:
            configuration = ColorUtils::RGBAW;
            break;
        default:
            configuration = ColorUtils::ChannelConfiguration(0);
            break;
        }
        break;
    }
    m_color.setNChannel8(values, configuration, ColorUtils::TintlockProfileID(m_profileId), true);
}
