#include "FixedColorEffect.h"

#include "CollapsedLightArray.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

FixedColorEffect::FixedColorEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_color(Qt::green)
{
    load(element);
}

bool FixedColorEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    m_lightArray = m_group ? m_group->getCollapsedLightArray() : nullptr;
    return true;
}

void FixedColorEffect::internalUpdateLights()
{
    if (!m_group || !m_lightArray)
        return;
    ZQColor color = m_color;
    QColor screen = ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(m_color);
    if (m_transparency > 0) {
        const double a = color.alphaF() * (1.0 - m_transparency);
        color.setAlphaF(a);
        screen.setAlphaF(a);
    }
    for (int n = 0; n < m_lightArray->nodeCount; ++n) {
        Light **lights = m_lightArray->nodes[n];
        for (int i = 0; i < m_lightArray->nodeLightCounts[n]; ++i)
            contribute(lights[i], color, screen);
    }
}

QDomElement FixedColorEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("color"), m_color.aName());
    return element;
}

void FixedColorEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void FixedColorEffect::readKey(int key, const QString &value)
{
    if (key != 25)
        return;
    const ZQColor color(value);
    if (color.isValid())
        m_color = color;
}
