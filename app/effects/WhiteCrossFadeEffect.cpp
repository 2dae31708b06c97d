#include "WhiteCrossFadeEffect.h"

#include "CollapsedLightArray.h"
#include "FixedWhiteEffect.h"
#include "ZQColorPickerUtils.h"

WhiteCrossFadeEffect::WhiteCrossFadeEffect(MapModel *model, quint64 gid, QDomElement *element)
    : TimedFadeEffect(model, gid)
{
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

WhiteKeys::Values WhiteCrossFadeEffect::startValues()
{
    return {&m_temperatureStart, &m_intensityStart, &m_inputTypeStart, &m_warmStart, &m_coolStart};
}

WhiteKeys::Values WhiteCrossFadeEffect::endValues()
{
    return {&m_temperatureEnd, &m_intensityEnd, &m_inputTypeEnd, &m_warmEnd, &m_coolEnd};
}

QDomElement WhiteCrossFadeEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = effectElement(doc);
    WhiteKeys::append(doc, element, QStringLiteral("Start"), startValues());
    WhiteKeys::append(doc, element, QStringLiteral("End"), endValues());
    appendFadeKeys(doc, element);
    return element;
}

void WhiteCrossFadeEffect::readKey(int key, const QString &value)
{
    // temperatureStart; the five end keys follow the five start keys.
    constexpr int FIRST_KEY = 72;
    const int index = key - FIRST_KEY;
    if (index >= 0 && index < 2 * WhiteKeys::COUNT)
        WhiteKeys::read(index % WhiteKeys::COUNT, value, index < WhiteKeys::COUNT ? startValues() : endValues());
    else
        TimedFadeEffect::readKey(key, value);
}
