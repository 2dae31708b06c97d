#include "WhiteCrossFadeEffect.h"

#include "CollapsedLightArray.h"
#include "FixedWhiteEffect.h"
#include "ZQColorPickerUtils.h"

WhiteCrossFadeEffect::WhiteCrossFadeEffect(MapModel *model, quint64 gid, QDomElement *element)
    : TimedFadeEffect(model, gid)
{
    m_type = QStringLiteral("White Cross Fade");
    load(element);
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
    QDomElement element = effectElement(doc);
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
    appendFadeKeys(doc, element);
    return element;
}

void WhiteCrossFadeEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 72:
        m_temperatureStart = readSignedBits(value, 255);
        break;
    case 73:
        m_intensityStart = readUInt(value, 50);
        break;
    case 74:
        m_inputTypeStart = readUInt(value, 0);
        break;
    case 75:
        m_warmStart = readUInt(value, 127);
        break;
    case 76:
        m_coolStart = readSignedBits(value, 127);
        break;
    case 77:
        m_temperatureEnd = readSignedBits(value, 255);
        break;
    case 78:
        m_intensityEnd = readUInt(value, 50);
        break;
    case 79:
        m_inputTypeEnd = readUInt(value, 0);
        break;
    case 80:
        m_warmEnd = readUInt(value, 127);
        break;
    case 81:
        m_coolEnd = readSignedBits(value, 127);
        break;
    default:
        TimedFadeEffect::readKey(key, value);
        break;
    }
}
