#include "SparkleGroupEffect.h"

#include "CollapsedLightArray.h"
#include "EffectClock.h"
#include "Group.h"
#include "MapModel.h"

#include <algorithm>

SparkleGroupEffect::SparkleGroupEffect(MapModel *model, quint64 gid, QDomElement *element)
    : SparklingEffect(model, gid)
    , m_sparkleColor(Qt::white)
    , m_bgColor(Qt::black)
    , m_burstClock(EffectClock::now())
    , m_decayClock(m_burstClock)
{
    load(element);
}

bool SparkleGroupEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    m_lightArray = m_group ? m_group->getCollapsedLightArray() : nullptr;
    if (m_lightArray)
        m_levels.assign(size_t(std::max(m_lightArray->nodeCount, 0)), 0);
    else
        m_levels.clear();
    restartBursts();
    m_sparkleColor.getRgb(&m_sparkleRed, &m_sparkleGreen, &m_sparkleBlue);
    m_bgColor.getRgb(&m_bgRed, &m_bgGreen, &m_bgBlue);
    m_burstClock = EffectClock::now();
    m_decayClock = m_burstClock;
    return true;
}

void SparkleGroupEffect::setSparkleColor(QColor color)
{
    m_sparkleColor = color;
    init();
}

void SparkleGroupEffect::setBgColor(QColor color)
{
    m_bgColor = color;
    init();
}

void SparkleGroupEffect::internalUpdateLights()
{
    if (!m_lightArray || m_levels.empty())
        return;
    const int count = int(m_levels.size());

    const QDateTime now = EffectClock::now();
    const qint64 sinceBurst = m_burstClock.msecsTo(now);
    if (quint64(sinceBurst) > quint64(qint64(m_burstDelay))) {
        burst(count);
        m_burstClock = now;
    }

    const quint64 s = quint64(m_decayClock.msecsTo(now)) * m_decayRate / 10;
    for (qint32 &level : m_levels) {
        if (level != 0) {
            const qint32 next = qint32(quint32(level) - quint32(s));
            level = next > 0 ? next : 0;
        }
    }
    m_decayClock = now;

    const double tr = m_transparency;
    const int nodes = std::min(m_lightArray->nodeCount, count);
    for (int p = 0; p < nodes; ++p) {
        const qint32 level = m_levels[size_t(p)];
        int r = m_bgRed;
        int g = m_bgGreen;
        int b = m_bgBlue;
        double e = 0;
        if (level > 0) {
            const double f = level / 1000.0;
            r = int((m_sparkleRed - m_bgRed) * f + m_bgRed);
            g = int((m_sparkleGreen - m_bgGreen) * f + m_bgGreen);
            b = int((m_sparkleBlue - m_bgBlue) * f + m_bgBlue);
            if (m_sparkleTransparency && m_bgTransparency)
                e = 1;
            else if (m_sparkleTransparency)
                e = f;
            else if (m_bgTransparency)
                e = 1 - f;
        } else {
            e = m_bgTransparency ? 1 : 0;
        }
        const double t = (1 - e) * tr + e;
        // The share t reaches the light through the colour's alpha.
        ZQColor color(unsigned((unsigned(r & 0xff) << 16) | (unsigned(g & 0xff) << 8) | unsigned(b & 0xff)));
        if (t >= 0 && t <= 1)
            color.setAlphaF(1 - t);
        Light **lights = m_lightArray->nodes[p];
        for (int l = 0; l < m_lightArray->nodeLightCounts[p]; ++l)
            contributeColor(lights[l], color, t);
    }
}

QString SparkleGroupEffect::sparkleColorText() const
{
    return m_sparkleColor.name();
}

QString SparkleGroupEffect::bgColorText() const
{
    return m_bgColor.name();
}

void SparkleGroupEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 49:
        setCycleTime(readDouble(value, 10.0));
        break;
    case 60: {
        const QColor color = readQColor(value);
        setBgColor(color.isValid() ? color : QColor(Qt::black));
        break;
    }
    case 63: {
        const QColor color = readQColor(value);
        setSparkleColor(color.isValid() ? color : QColor(Qt::white));
        break;
    }
    default:
        SparklingEffect::readKey(key, value);
        break;
    }
}
