#include "WhiteCrossFadeEffect.h"

#include "CollapsedLightArray.h"
#include "FixedWhiteEffect.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

WhiteCrossFadeEffect::WhiteCrossFadeEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
{
    m_type = QStringLiteral("White Cross Fade");
    load(element);
}

quint32 WhiteCrossFadeEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_time * 1000));
}

bool WhiteCrossFadeEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    m_lightArray = m_group ? m_group->getCollapsedLightArray() : nullptr;
    return true;
}

void WhiteCrossFadeEffect::setTime(double seconds)
{
    m_time = seconds;
    reportCycleTime();
}

void WhiteCrossFadeEffect::internalUpdateLights()
{
    if (!m_group || !m_lightArray)
        return;
    // No cycle length below one millisecond (or negative): nothing to draw.
    const qint64 period = truncate(m_time * 1000);
    if (period <= 0 || period > qint64(4294967295u))
        return;
    const ZQColor start =
        FixedWhiteEffect::whiteColor(m_temperatureStart, m_intensityStart, m_warmStart, m_coolStart, m_inputTypeStart);
    const ZQColor end =
        FixedWhiteEffect::whiteColor(m_temperatureEnd, m_intensityEnd, m_warmEnd, m_coolEnd, m_inputTypeEnd);
    const quint32 e = quint32(getTotalElapsedTime());
    const double x = double(e % quint32(period)) / (m_time * 1000);
    ZQColor color = ZQColor::blend(start, end, x);
    if (m_starttrans || m_endtrans)
        color.setAlphaF(fadeAlpha(m_starttrans, m_endtrans, x));
    QColor screen = ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(color);
    fadeByTransparency(color, screen);
    contributeToAll(m_lightArray, color, screen);
}

QDomElement WhiteCrossFadeEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("temperatureStart"), QString::number(m_temperatureStart));
    appendKey(doc, element, QStringLiteral("intensityStart"), QString::number(m_intensityStart));
    appendKey(doc, element, QStringLiteral("inputTypeStart"), QString::number(m_inputTypeStart));
    appendKey(doc, element, QStringLiteral("warmStart"), QString::number(m_warmStart));
    appendKey(doc, element, QStringLiteral("coolStart"), QString::number(m_coolStart));
    appendKey(doc, element, QStringLiteral("temperatureEnd"), QString::number(m_temperatureEnd));
    appendKey(doc, element, QStringLiteral("intensityEnd"), QString::number(m_intensityEnd));
    appendKey(doc, element, QStringLiteral("inputTypeEnd"), QString::number(m_inputTypeEnd));
    appendKey(doc, element, QStringLiteral("warmEnd"), QString::number(m_warmEnd));
    appendKey(doc, element, QStringLiteral("coolEnd"), QString::number(m_coolEnd));
    appendKey(doc, element, QStringLiteral("starttrans"), m_starttrans ? "1" : "0");
    appendKey(doc, element, QStringLiteral("endtrans"), m_endtrans ? "1" : "0");
    appendKey(doc, element, QStringLiteral("time"), number(m_time));
    return element;
}

void WhiteCrossFadeEffect::load(QDomElement *element)
{
    if (!element || element->isNull())
        return;
    baseClassLoad(element);
    for (QDomNode node = element->firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString v = node.firstChild().nodeValue();
        switch (s_parseMap.value(node.nodeName())) {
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
        case 72:
            m_temperatureStart = readSignedBits(v, 255);
            break;
        case 73:
            m_intensityStart = readUInt(v, 50);
            break;
        case 74:
            m_inputTypeStart = readUInt(v, 0);
            break;
        case 75:
            m_warmStart = readUInt(v, 127);
            break;
        case 76:
            m_coolStart = readSignedBits(v, 127);
            break;
        case 77:
            m_temperatureEnd = readSignedBits(v, 255);
            break;
        case 78:
            m_intensityEnd = readUInt(v, 50);
            break;
        case 79:
            m_inputTypeEnd = readUInt(v, 0);
            break;
        case 80:
            m_warmEnd = readUInt(v, 127);
            break;
        case 81:
            m_coolEnd = readSignedBits(v, 127);
            break;
        default:
            break;
        }
    }
}
