#include "StreakEffect.h"

#include "CollapsedLightArray.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

using ZQColorPickerLib::ZQColorPickerUtils;

StreakEffect::StreakEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_fgColor(Qt::green)
    , m_bgColor(Qt::black)
{
    m_type = QStringLiteral("Streak");
    load(element);
}

quint32 StreakEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycleTime * 1000));
}

bool StreakEffect::init()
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

void StreakEffect::setFgColor(ZQColor color)
{
    m_fgColor = color;
    init();
}

void StreakEffect::setBgColor(ZQColor color)
{
    m_bgColor = color;
    init();
}

void StreakEffect::setCycleTime(double seconds)
{
    m_cycleTime = seconds;
    reportCycleTime();
}

void StreakEffect::internalUpdateLights()
{
    const double N = m_nodeCount;
    if (N == 0 || !m_lightArray)
        return;
    const ZQColor fg = m_fgColor;
    const ZQColor bg = m_bgColor;
    const QColor sfg = ZQColorPickerUtils::getScreenRepresentationColor(m_fgColor);
    const QColor sbg = ZQColorPickerUtils::getScreenRepresentationColor(m_bgColor);

    // Node numbers are compared as 64-bit integers so that widths and tails
    // read from a document cannot overflow.
    const qint64 W = m_width;
    const qint64 F = m_fTail;
    const qint64 R = m_rTail;
    const quint32 e = quint32(getTotalElapsedTime());
    const qint64 T = truncate(m_cycleTime * 1000);
    const qint64 period = T < 0 ? -T : T;
    const double S = m_wrap ? N : N - double(W) + 1;
    const double P = period == 0 ? 0 : S * double(qint64(e) % period) / double(period);
    m_position = P;
    const qint64 H = truncate(P);

    ZQColor body = fg;
    if (m_fgTransparency)
        body.setAlphaF(0);
    QColor bodyScreen = sfg;
    bodyScreen.setAlphaF(body.alphaF());
    ZQColor back = bg;
    if (m_bgTransparency)
        back.setAlphaF(0);
    QColor backScreen = sbg;
    backScreen.setAlphaF(back.alphaF());
    scaleAlphas(body, bodyScreen);
    scaleAlphas(back, backScreen);

    for (int i = 0; i < m_lightArray->nodeCount; ++i) {
        qint64 g = m_reverse ? truncate(N - 1 - i) : i;
        if (m_wrap) {
            if (g >= truncate(N - (double(R) - P)) && double(R) > P)
                g = g - truncate(N);
            else if (g <= truncate(P - N + double(W + F)) && P > N - double(W) - double(F))
                g = g + truncate(N);
        }
        ZQColor color;
        QColor screen;
        qint64 d = 0;
        qint64 L = 0;
        bool tail = false;
        if (g < H) {
            if (g > H - R) {
                d = H - g;
                L = R;
                tail = true;
            }
        } else if (g < H + W) {
            color = body;
            screen = bodyScreen;
        } else if (g < H + W + F) {
            d = g - (H + W);
            L = F;
            tail = true;
        }
        if (tail) {
            blendPair(fg, bg, sfg, sbg, double(d) / double(L), m_fgTransparency, m_bgTransparency, color, screen);
        } else if (!color.isValid()) {
            color = back;
            screen = backScreen;
        }
        Light **lights = m_lightArray->nodes[i];
        for (int l = 0; l < m_lightArray->nodeLightCounts[i]; ++l)
            contribute(lights[l], color, screen);
    }
}

QDomElement StreakEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("fgcolor"), m_fgColor.aName());
    appendKey(doc, element, QStringLiteral("bgcolor"), m_bgColor.aName());
    appendKey(doc, element, QStringLiteral("width"), QString::number(m_width));
    appendKey(doc, element, QStringLiteral("fwdtail"), QString::number(m_fTail));
    appendKey(doc, element, QStringLiteral("revtail"), QString::number(m_rTail));
    appendKey(doc, element, QStringLiteral("reverse"), m_reverse ? "1" : "0");
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendKey(doc, element, QStringLiteral("fgtrans"), m_fgTransparency ? "1" : "0");
    appendKey(doc, element, QStringLiteral("bgtrans"), m_bgTransparency ? "1" : "0");
    appendKey(doc, element, QStringLiteral("wrap"), m_wrap ? "1" : "0");
    return element;
}

void StreakEffect::load(QDomElement *element)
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
        case 67:
            m_width = readUInt(v, 4);
            break;
        case 68:
            m_fTail = readUInt(v, 0);
            break;
        case 69:
            m_rTail = readUInt(v, 0);
            break;
        case 65:
            m_fgTransparency = readFlag(v);
            break;
        case 66:
            m_bgTransparency = readFlag(v);
            break;
        case 70:
            m_reverse = readFlag(v);
            break;
        case 71:
            m_wrap = readFlag(v);
            break;
        default:
            break;
        }
    }
}
