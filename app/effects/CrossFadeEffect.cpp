#include "CrossFadeEffect.h"

#include "CollapsedLightArray.h"
#include "ZQColorPickerUtils.h"

using ZQColorPickerLib::ZQColorPickerUtils;

CrossFadeEffect::CrossFadeEffect(MapModel *model, quint64 gid, QDomElement *element)
    : TimedFadeEffect(model, gid)
    , m_startcolor(Qt::green)
    , m_endcolor(Qt::red)
{
    load(element);
}

void CrossFadeEffect::internalUpdateLights()
{
    if (!m_lightArray)
        return;
    const quint32 e = quint32(getTotalElapsedTime());
    // A negative time has no progress: the start colour, as for a zero time.
    const qint64 T = truncate(m_time * 1000);
    const double r = T <= 0 || T > qint64(4294967295u) ? 0 : double(e % quint32(T)) / (m_time * 1000);
    ZQColor color = ZQColor::blend(m_startcolor, m_endcolor, r);
    color.setAlphaF(fadeAlpha(m_starttrans, m_endtrans, r));
    const QColor ss = ZQColorPickerUtils::getScreenRepresentationColor(m_startcolor);
    const QColor se = ZQColorPickerUtils::getScreenRepresentationColor(m_endcolor);
    ZQColor mixed = ZQColor::blend(ZQColor(ss), ZQColor(se), r);
    mixed.setAlphaF(color.alphaF());
    QColor screen = ZQColorPickerUtils::getScreenRepresentationColor(mixed);
    fadeByTransparency(color, screen);
    contributeToAll(m_lightArray, color, screen);
}

QDomElement CrossFadeEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = effectElement(doc);
    appendKey(doc, element, QStringLiteral("startcolor"), m_startcolor.aName());
    appendKey(doc, element, QStringLiteral("endcolor"), m_endcolor.aName());
    appendFadeKeys(doc, element);
    return element;
}

void CrossFadeEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 29:
    case 30: {
        const ZQColor color(value);
        if (color.isValid())
            (key == 29 ? m_startcolor : m_endcolor) = color;
        break;
    }
    default:
        TimedFadeEffect::readKey(key, value);
        break;
    }
}
