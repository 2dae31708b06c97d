#include "FixedWhiteEffect.h"

#include "CollapsedLightArray.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <algorithm>

FixedWhiteEffect::FixedWhiteEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
{
    m_type = QStringLiteral("White Fixed Color");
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

QDomElement FixedWhiteEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("temperature"), QString::number(m_temperature));
    appendKey(doc, element, QStringLiteral("intensity"), QString::number(m_intensity));
    appendKey(doc, element, QStringLiteral("inputType"), QString::number(m_inputType));
    appendKey(doc, element, QStringLiteral("warm"), QString::number(m_warm));
    appendKey(doc, element, QStringLiteral("cool"), QString::number(m_cool));
    return element;
}

void FixedWhiteEffect::load(QDomElement *element)
{
    if (!element || element->isNull())
        return;
    baseClassLoad(element);
    for (QDomNode node = element->firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString v = node.firstChild().nodeValue();
        switch (s_parseMap.value(node.nodeName())) {
        case 34:
            m_temperature = readSignedBits(v, 255);
            break;
        case 35:
            m_intensity = readUInt(v, 50);
            break;
        case 36:
            m_inputType = readUInt(v, 0);
            break;
        case 37:
            m_warm = readUInt(v, 127);
            break;
        case 38:
            m_cool = readSignedBits(v, 127);
            break;
        default:
            break;
        }
    }
}
