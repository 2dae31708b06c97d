#include "SweepEffect.h"

#include "CollapsedLightArray.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

using ZQColorPickerLib::ZQColorPickerUtils;

SweepEffect::SweepEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_fgColor(Qt::green)
    , m_bgColor(Qt::black)
{
    m_type = QStringLiteral("Sweep");
    load(element);
}

quint32 SweepEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycleTime * 1000));
}

bool SweepEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (m_group) {
        m_nodeCount = double(m_group->getChasingNodeCount());
        m_lightArray = m_group->getCollapsedLightArray();
    } else {
        m_lightArray = nullptr;
    }
    return true;
}

void SweepEffect::setFgColor(ZQColor color)
{
    m_fgColor = color;
    init();
}

void SweepEffect::setBgColor(ZQColor color)
{
    m_bgColor = color;
    init();
}

void SweepEffect::setCycleTime(double seconds)
{
    m_cycleTime = seconds;
    reportCycleTime();
}

void SweepEffect::internalUpdateLights()
{
    const double N = m_nodeCount;
    if (N == 0 || !m_lightArray)
        return;
    const ZQColor fg = m_fgColor;
    const ZQColor bg = m_bgColor;
    const QColor sfg = ZQColorPickerUtils::getScreenRepresentationColor(m_fgColor);
    const QColor sbg = ZQColorPickerUtils::getScreenRepresentationColor(m_bgColor);

    const quint32 e = quint32(getTotalElapsedTime());
    const qint64 T = truncate(m_cycleTime * 1000);
    // A negative cycle time runs like its length.
    const qint64 period = T < 0 ? -T : T;
    const double P = period == 0 ? 0 : double(qint64(e) % period) * (N + 1) / double(period);
    m_position = P;
    const qint64 K = truncate(P);

    // The passed and unreached nodes share their colours within a frame.
    ZQColor passed = fg;
    passed.setAlphaF(m_fgTransparency ? 0 : 1);
    QColor passedScreen = sfg;
    passedScreen.setAlphaF(passed.alphaF());
    ZQColor ahead = bg;
    ahead.setAlphaF(m_bgTransparency ? 0 : 1);
    QColor aheadScreen = sbg;
    aheadScreen.setAlphaF(ahead.alphaF());
    scaleAlphas(passed, passedScreen);
    scaleAlphas(ahead, aheadScreen);

    for (int i = 0; i < m_lightArray->nodeCount; ++i) {
        const qint64 g = m_direction ? truncate(N - 1 - i) : i;
        ZQColor color;
        QColor screen;
        if (g < K) {
            color = passed;
            screen = passedScreen;
        } else if (g > K) {
            color = ahead;
            screen = aheadScreen;
        } else {
            blendPair(fg, bg, sfg, sbg, double(g) - P + 1, m_fgTransparency, m_bgTransparency, color, screen);
        }
        Light **lights = m_lightArray->nodes[i];
        for (int l = 0; l < m_lightArray->nodeLightCounts[i]; ++l)
            contribute(lights[l], color, screen);
    }
}

QDomElement SweepEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("fgcolor"), m_fgColor.aName());
    appendKey(doc, element, QStringLiteral("bgcolor"), m_bgColor.aName());
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendKey(doc, element, QStringLiteral("reverse"), m_direction ? "1" : "0");
    appendKey(doc, element, QStringLiteral("fgtrans"), m_fgTransparency ? "1" : "0");
    appendKey(doc, element, QStringLiteral("bgtrans"), m_bgTransparency ? "1" : "0");
    return element;
}

void SweepEffect::load(QDomElement *element)
{
    if (!element || element->isNull())
        return;
    baseClassLoad(element);
    for (QDomNode node = element->firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString v = node.firstChild().nodeValue();
        switch (s_parseMap.value(node.nodeName())) {
        case 49:
            m_cycleTime = readDouble(v, 10.0);
            reportCycleTime();
            break;
        case 59: {
            const ZQColor color(v);
            m_fgColor = color.isValid() ? color : ZQColor(Qt::green);
            init();
            break;
        }
        case 60: {
            const ZQColor color(v);
            m_bgColor = color.isValid() ? color : ZQColor(Qt::black);
            init();
            break;
        }
        case 65:
            m_fgTransparency = readFlag(v);
            break;
        case 66:
            m_bgTransparency = readFlag(v);
            break;
        case 70:
            m_direction = readFlag(v);
            break;
        default:
            break;
        }
    }
}
