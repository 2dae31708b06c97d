#include "SparkleEffect.h"

#include "EffectRandom.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <algorithm>

using ZQColorPickerLib::ZQColorPickerUtils;

SparkleEffect::SparkleEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_sparkleColor(Qt::white)
    , m_bgColor(Qt::black)
{
    m_type = QStringLiteral("Sparkle");
    load(element);
}

quint32 SparkleEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycleTime * 1000));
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
    EffectRandom::reseed();
    m_burstDelay = qint32(EffectRandom::below(EffectRandom::firstBurstSpan(m_density)));
    return true;
}

void SparkleEffect::refreshLights()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (!m_group) {
        m_lights.clear();
        m_lightCount = 0;
        return;
    }
    m_lights.resolve(m_model);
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

void SparkleEffect::setCycleTime(double seconds)
{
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
        const qint64 n = EffectRandom::below(qint64(m_density) + 1);
        for (qint64 k = EffectRandom::burstDraws(n, m_lightCount); k > 0; --k)
            m_levels[size_t(EffectRandom::below(m_lightCount))] = 1000;
        setStartDateTime();
        m_burstDelay = qint32(EffectRandom::below(EffectRandom::burstSpan(m_cycleTime)));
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

QDomElement SparkleEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("decay"), QString::number(m_decayRate));
    appendKey(doc, element, QStringLiteral("density"), QString::number(m_density));
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendKey(doc, element, QStringLiteral("sparklecolor"), m_sparkleColor.aName());
    appendKey(doc, element, QStringLiteral("bgcolor"), m_bgColor.aName());
    appendKey(doc, element, QStringLiteral("sparkletrans"), m_sparkleTransparency ? "1" : "0");
    appendKey(doc, element, QStringLiteral("bgtrans"), m_bgTransparency ? "1" : "0");
    return element;
}

void SparkleEffect::load(QDomElement *element)
{
    if (!element || element->isNull())
        return;
    baseClassLoad(element);
    for (QDomNode node = element->firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString v = node.firstChild().nodeValue();
        switch (s_parseMap.value(node.nodeName())) {
        case 49: {
            const double x = readDouble(v, 10.0);
            setCycleTime(x);
            setTimeConstant(quint32(truncate(x)));
            break;
        }
        case 60: {
            const ZQColor color(v);
            setBgColor(color.isValid() ? color : ZQColor(Qt::black));
            break;
        }
        case 63: {
            const ZQColor color(v);
            setSparkleColor(color.isValid() ? color : ZQColor(Qt::white));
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
