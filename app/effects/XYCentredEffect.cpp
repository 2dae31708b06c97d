#include "XYCentredEffect.h"

#include "Group.h"
#include "Light.h"
#include "MapModel.h"

XYCentredEffect::XYCentredEffect(MapModel *model, quint64 gid)
    : Effect(model, gid)
{
}

quint32 XYCentredEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycleTime * 1000));
}

std::optional<QSizeF> XYCentredEffect::placeOnGroup()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (!m_group) {
        m_lights.clear();
        m_lightCount = 0;
        return std::nullopt;
    }
    m_lights.assign(m_group);
    m_lightCount = m_lights.size();
    double minX, minY, maxX, maxY;
    m_group->getBounds(minX, minY, maxX, maxY);
    m_centreMapX = m_centerX * 12 + minX;
    m_centreMapY = m_centerY * 12 + minY;
    const QSizeF span(maxX - minX, maxY - minY);
    m_outputSize =
        QStringLiteral("%1 x %2").arg(truncate(span.width()) / 12 + 1).arg(truncate(span.height()) / 12 + 1);
    return span;
}

void XYCentredEffect::refreshLights()
{
    refreshGroupLights(m_group, m_lights, m_lightCount);
}

void XYCentredEffect::setCycleTime(double seconds)
{
    m_cycleTime = seconds;
    reportCycleTime();
}

void XYCentredEffect::setCenterX(double x)
{
    m_centerX = x;
    init();
}

void XYCentredEffect::setCenterY(double y)
{
    m_centerY = y;
    init();
}

QPointF XYCentredEffect::fromCentre(const Light *light) const
{
    const Geometry g = light->geometry();
    return QPointF(g.x - m_centreMapX, g.y - m_centreMapY);
}

void XYCentredEffect::appendCentreKeys(QDomDocument &doc, QDomElement &element) const
{
    appendKey(doc, element, QStringLiteral("centerx"), number(m_centerX));
    appendKey(doc, element, QStringLiteral("centery"), number(m_centerY));
}

void XYCentredEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void XYCentredEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 49:
        setCycleTime(readDouble(value, 10.0));
        break;
    case 82:
        setCenterX(readDouble(value, 0.0));
        break;
    case 83:
        setCenterY(readDouble(value, 0.0));
        break;
    default:
        break;
    }
}
