#include "StreakEffect.h"

#include "CollapsedLightArray.h"

StreakEffect::StreakEffect(MapModel *model, quint64 gid, QDomElement *element)
    : NodeChaseEffect(model, gid)
{
    load(element);
}

void StreakEffect::internalUpdateLights()
{
    const double N = m_nodeCount;
    if (N == 0 || !m_lightArray)
        return;
    const FrameColors c = frameColors();

    // Node numbers are compared as 64-bit integers so that widths and tails
    // read from a document cannot overflow.
    const qint64 W = m_width;
    const qint64 F = m_fTail;
    const qint64 R = m_rTail;
    const quint32 e = quint32(getTotalElapsedTime());
    const qint64 period = cyclePeriod();
    const double S = m_wrap ? N : N - double(W) + 1;
    const double P = period == 0 ? 0 : S * double(qint64(e) % period) / double(period);
    m_position = P;
    const qint64 H = truncate(P);

    ZQColor body = c.fg;
    if (m_fgTransparency)
        body.setAlphaF(0);
    QColor bodyScreen = c.screenFg;
    bodyScreen.setAlphaF(body.alphaF());
    ZQColor back = c.bg;
    if (m_bgTransparency)
        back.setAlphaF(0);
    QColor backScreen = c.screenBg;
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
            blendPair(c.fg, c.bg, c.screenFg, c.screenBg, double(d) / double(L), m_fgTransparency, m_bgTransparency,
                      color, screen);
        } else if (!color.isValid()) {
            color = back;
            screen = backScreen;
        }
        paintNode(i, color, screen);
    }
}

QDomElement StreakEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = effectElement(doc);
    appendColorKeys(doc, element);
    appendKey(doc, element, QStringLiteral("width"), QString::number(m_width));
    appendKey(doc, element, QStringLiteral("fwdtail"), QString::number(m_fTail));
    appendKey(doc, element, QStringLiteral("revtail"), QString::number(m_rTail));
    appendKey(doc, element, QStringLiteral("reverse"), m_reverse ? "1" : "0");
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendTransparencyKeys(doc, element);
    appendKey(doc, element, QStringLiteral("wrap"), m_wrap ? "1" : "0");
    return element;
}

void StreakEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 67:
        m_width = readUInt(value, 4);
        break;
    case 68:
        m_fTail = readUInt(value, 0);
        break;
    case 69:
        m_rTail = readUInt(value, 0);
        break;
    case 71:
        m_wrap = readFlag(value);
        break;
    default:
        NodeChaseEffect::readKey(key, value);
        break;
    }
}
