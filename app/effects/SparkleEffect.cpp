#include "SparkleEffect.h"

#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <algorithm>

using ZQColorPickerLib::ZQColorPickerUtils;

SparkleEffect::SparkleEffect(MapModel *model, quint64 gid, QDomElement *element)
    : SparklingEffect(model, gid)
    , m_sparkleColor(Qt::white)
    , m_bgColor(Qt::black)
{
    load(element);
}

bool SparkleEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (m_group) {
        m_lights.assign(m_group);
        m_lightCount = m_lights.size();
        m_levels.assign(size_t(std::max(m_lightCount, 0)), 0);
    } else {
        m_lights.clear();
        m_lightCount = 0;
        m_levels.clear();
    }
    restartBursts();
    return true;
}

void SparkleEffect::refreshLights()
{
    refreshGroupLights(m_group, m_lights, m_lightCount);
}

void SparkleEffect::setSparkleColor(ZQColor color)
{
    m_sparkleColor = color;
    init();
}

void SparkleEffect::setBgColor(ZQColor color)
{
    m_bgColor = color;
    init();
}

void SparkleEffect::setTimeConstant(unsigned seconds)
{
    m_timeConstant = seconds;
    m_cycleTime = seconds;
    reportCycleTime();
}

void SparkleEffect::internalUpdateLights()
{
    if (m_lightCount <= 0 || m_lights.isEmpty() || m_levels.size() != size_t(m_lightCount))
        return;

    qint64 t = getTotalElapsedTime();
    if (t == 0) {
        setStartDateTime();
        t = getTotalElapsedTime();
    }
    if (quint32(m_burstDelay) < quint32(t)) {
        burst(m_lightCount);
        setStartDateTime();
    }

    const quint32 s = quint32(quint32(getElapsedTime()) * m_decayRate) / 10;
    for (qint32 &level : m_levels) {
        if (level != 0) {
            const qint64 next = qint64(level) - qint64(s);
            level = next > 0 ? qint32(next) : 0;
        }
    }

    const QColor sparkleScreen = ZQColorPickerUtils::getScreenRepresentationColor(m_sparkleColor);
    const QColor bgScreen = ZQColorPickerUtils::getScreenRepresentationColor(m_bgColor);
    const double keep = 1 - m_transparency;
    for (int i = 0; i < m_lightCount; ++i) {
        Light *light = m_lights[i];
        if (!light)
            continue;
        ZQColor color;
        QColor screen;
        const qint32 level = m_levels[size_t(i)];
        if (level == 0) {
            const double a = m_bgTransparency ? 0.0 : m_bgColor.alphaF() * keep;
            color = m_bgColor;
            color.setAlphaF(a);
            screen = bgScreen;
            screen.setAlphaF(a);
        } else {
            const double f = level / 1000.0;
            ZQColor s = m_sparkleColor;
            ZQColor b = m_bgColor;
            ZQColor ss(sparkleScreen);
            ZQColor bs(bgScreen);
            if (m_sparkleTransparency && m_bgTransparency) {
                color = b;
                color.setAlphaF(0);
                screen = bgScreen;
                screen.setAlphaF(0);
            } else {
                if (m_sparkleTransparency) {
                    s.setAlphaF(0);
                    ss.setAlphaF(0);
                } else if (m_bgTransparency) {
                    b.setAlphaF(f);
                    bs.setAlphaF(f);
                }
                color = ZQColor::blend(s, b, 1 - f);
                screen = ZQColorPickerUtils::getScreenRepresentationColor(ZQColor::blend(ss, bs, 1 - f));
            }
            if (m_transparency > 0) {
                color.setAlphaF(color.alphaF() * keep);
                screen.setAlphaF(screen.alphaF() * keep);
            }
        }
        contribute(light, color, screen);
    }
}

QString SparkleEffect::sparkleColorText() const
{
    return m_sparkleColor.aName();
}

QString SparkleEffect::bgColorText() const
{
    return m_bgColor.aName();
}

void SparkleEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 49: {
        const double x = readDouble(value, 10.0);
        setCycleTime(x);
        setTimeConstant(quint32(truncate(x)));
        break;
    }
    case 60: {
        const ZQColor color(value);
        setBgColor(color.isValid() ? color : ZQColor(Qt::black));
        break;
    }
    case 63: {
        const ZQColor color(value);
        setSparkleColor(color.isValid() ? color : ZQColor(Qt::white));
        break;
    }
    default:
        SparklingEffect::readKey(key, value);
        break;
    }
}
