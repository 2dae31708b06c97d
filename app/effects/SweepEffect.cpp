#include "SweepEffect.h"

#include "CollapsedLightArray.h"

SweepEffect::SweepEffect(MapModel *model, quint64 gid, QDomElement *element)
    : NodeChaseEffect(model, gid)
{
    load(element);
}

void SweepEffect::internalUpdateLights()
{
    const double N = m_nodeCount;
    if (N == 0 || !m_lightArray)
        return;
    const FrameColors c = frameColors();

    const quint32 e = quint32(getTotalElapsedTime());
    const qint64 period = cyclePeriod();
    const double P = period == 0 ? 0 : double(qint64(e) % period) * (N + 1) / double(period);
    m_position = P;
    const qint64 K = truncate(P);

    // The passed and unreached nodes share their colours within a frame.
    ZQColor passed = c.fg;
    passed.setAlphaF(m_fgTransparency ? 0 : 1);
    QColor passedScreen = c.screenFg;
    passedScreen.setAlphaF(passed.alphaF());
    ZQColor ahead = c.bg;
    ahead.setAlphaF(m_bgTransparency ? 0 : 1);
    QColor aheadScreen = c.screenBg;
    aheadScreen.setAlphaF(ahead.alphaF());
    scaleAlphas(passed, passedScreen);
    scaleAlphas(ahead, aheadScreen);

    for (int i = 0; i < m_lightArray->nodeCount; ++i) {
        const qint64 g = m_reverse ? truncate(N - 1 - i) : i;
        ZQColor color;
        QColor screen;
        if (g < K) {
            color = passed;
            screen = passedScreen;
        } else if (g > K) {
            color = ahead;
            screen = aheadScreen;
        } else {
            blendPair(c.fg, c.bg, c.screenFg, c.screenBg, double(g) - P + 1, m_fgTransparency, m_bgTransparency,
                      color, screen);
        }
        paintNode(i, color, screen);
    }
}

QDomElement SweepEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = effectElement(doc);
    appendColorKeys(doc, element);
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendKey(doc, element, QStringLiteral("reverse"), m_reverse ? "1" : "0");
    appendTransparencyKeys(doc, element);
    return element;
}
