#include "FixedWhiteEffect.h"

#include "CollapsedLightArray.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <algorithm>

FixedWhiteEffect::FixedWhiteEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
{
    load(element);
}

ZQColor FixedWhiteEffect::whiteColor(quint32 temperature, quint32 intensity, quint32 warm, quint32 cool,
                                     quint32 inputType)
{
    quint64 w = warm;
    quint64 c = cool;
    if (inputType == 0) {
        const double k = double(intensity) / 100.0;
        w = quint64(k * double(std::min<quint32>(temperature, 255)));
        c = quint64(k * double(std::min<quint32>(quint32(510u - temperature), 255)));
    }
    const unsigned rgb = unsigned(((w % 256) << 16) | ((c % 256) << 8) | (w % 256));
    return ZQColor(rgb);
}

bool FixedWhiteEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    m_lightArray = m_group ? m_group->getCollapsedLightArray() : nullptr;
    return true;
}

void FixedWhiteEffect::internalUpdateLights()
{
    if (!m_group || !m_lightArray)
        return;
    ZQColor color = whiteColor(m_temperature, m_intensity, m_warm, m_cool, m_inputType);
    QColor screen = ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(color);
    fadeByTransparency(color, screen);
    contributeToAll(m_lightArray, color, screen);
}

WhiteKeys::Values FixedWhiteEffect::values()
{
    return {&m_temperature, &m_intensity, &m_inputType, &m_warm, &m_cool};
}

QDomElement FixedWhiteEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = effectElement(doc);
    WhiteKeys::append(doc, element, QString(), values());
    return element;
}

void FixedWhiteEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void FixedWhiteEffect::readKey(int key, const QString &value)
{
    constexpr int FIRST_KEY = 34; // temperature
    const int index = key - FIRST_KEY;
    if (index >= 0 && index < WhiteKeys::COUNT)
        WhiteKeys::read(index, value, values());
}
