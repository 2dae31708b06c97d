#include "CrossFadeEffect.h"

#include "CollapsedLightArray.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

using ZQColorPickerLib::ZQColorPickerUtils;

CrossFadeEffect::CrossFadeEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_startcolor(Qt::green)
    , m_endcolor(Qt::red)
{
    m_type = QStringLiteral("Cross Fade");
    load(element);
}

quint32 CrossFadeEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_time * 1000));
}

bool CrossFadeEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    m_lightArray = m_group ? m_group->getCollapsedLightArray() : nullptr;
    return true;
}

void CrossFadeEffect::setTime(double seconds)
{
    m_time = seconds;
    reportCycleTime();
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
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("startcolor"), m_startcolor.aName());
    appendKey(doc, element, QStringLiteral("endcolor"), m_endcolor.aName());
    appendKey(doc, element, QStringLiteral("starttrans"), m_starttrans ? "1" : "0");
    appendKey(doc, element, QStringLiteral("endtrans"), m_endtrans ? "1" : "0");
    appendKey(doc, element, QStringLiteral("time"), number(m_time));
    return element;
}

void CrossFadeEffect::load(QDomElement *element)
{
    if (!element || element->isNull())
        return;
    baseClassLoad(element);
    for (QDomNode node = element->firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString v = node.firstChild().nodeValue();
        switch (s_parseMap.value(node.nodeName())) {
        case 29:
        case 30: {
            const ZQColor color(v);
            if (color.isValid())
                (s_parseMap.value(node.nodeName()) == 29 ? m_startcolor : m_endcolor) = color;
            break;
        }
        case 31:
            m_starttrans = readFlag(v);
            break;
        case 32:
            m_endtrans = readFlag(v);
            break;
        case 33:
            m_time = readDouble(v, 5.0);
            reportCycleTime();
            break;
        default:
            break;
        }
    }
}
