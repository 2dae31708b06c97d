#include "SparkleGroupEffect.h"

#include "CollapsedLightArray.h"
#include "EffectClock.h"
#include "EffectRandom.h"
#include "Group.h"
#include "MapModel.h"

#include <algorithm>

SparkleGroupEffect::SparkleGroupEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_sparkleColor(Qt::white)
    , m_bgColor(Qt::black)
    , m_burstClock(EffectClock::now())
    , m_decayClock(m_burstClock)
{
    m_type = QStringLiteral("Sparkle Group");
    load(element);
}

quint32 SparkleGroupEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycleTime * 1000));
}

bool SparkleGroupEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    m_lightArray = m_group ? m_group->getCollapsedLightArray() : nullptr;
    if (m_lightArray)
        m_levels.assign(size_t(std::max(m_lightArray->nodeCount, 0)), 0);
    else
        m_levels.clear();
    EffectRandom::reseed();
    m_burstDelay = qint32(EffectRandom::below(EffectRandom::firstBurstSpan(m_density)));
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

void SparkleGroupEffect::setCycleTime(double seconds)
{
    m_cycleTime = seconds;
    reportCycleTime();
}

void SparkleGroupEffect::internalUpdateLights()
{
    if (!m_lightArray || m_levels.empty())
        return;
    const int count = int(m_levels.size());

    const QDateTime now = EffectClock::now();
    const qint64 sinceBurst = m_burstClock.msecsTo(now);
    if (quint64(sinceBurst) > quint64(qint64(m_burstDelay))) {
        const qint64 n = EffectRandom::below(qint64(m_density) + 1);
        for (qint64 k = EffectRandom::burstDraws(n, count); k > 0; --k)
            m_levels[size_t(EffectRandom::below(count))] = 1000;
        m_burstClock = now;
        m_burstDelay = qint32(EffectRandom::below(EffectRandom::burstSpan(m_cycleTime)));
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

QDomElement SparkleGroupEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("decay"), QString::number(m_decayRate));
    appendKey(doc, element, QStringLiteral("density"), QString::number(m_density));
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendKey(doc, element, QStringLiteral("sparklecolor"), m_sparkleColor.name());
    appendKey(doc, element, QStringLiteral("bgcolor"), m_bgColor.name());
    appendKey(doc, element, QStringLiteral("sparkletrans"), m_sparkleTransparency ? "1" : "0");
    appendKey(doc, element, QStringLiteral("bgtrans"), m_bgTransparency ? "1" : "0");
    return element;
}

void SparkleGroupEffect::load(QDomElement *element)
{
    if (!element || element->isNull())
        return;
    baseClassLoad(element);
    for (QDomNode node = element->firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString v = node.firstChild().nodeValue();
        switch (s_parseMap.value(node.nodeName())) {
        case 49:
            setCycleTime(readDouble(v, 10.0));
            break;
        case 60: {
            const QColor color = readQColor(v);
            setBgColor(color.isValid() ? color : QColor(Qt::black));
            break;
        }
        case 63: {
            const QColor color = readQColor(v);
            setSparkleColor(color.isValid() ? color : QColor(Qt::white));
            break;
        }
        case 61:
            m_decayRate = readSignedBits(v, 10);
            break;
        case 62:
            m_density = readSignedBits(v, 10);
            break;
        case 64:
            m_sparkleTransparency = readFlag(v);
            break;
        case 66:
            m_bgTransparency = readFlag(v);
            break;
        default:
            break;
        }
    }
}
