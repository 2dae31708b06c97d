#include "XYBurstEffect.h"

#include "Group.h"
#include "Light.h"
#include "MapModel.h"

#include <algorithm>
#include <cmath>

XYBurstEffect::XYBurstEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
{
    m_type = QStringLiteral("XYBurst");
    load(element);
}

quint32 XYBurstEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycleTime * 1000));
}

bool XYBurstEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (!m_group) {
        m_lights.clear();
        m_lightCount = 0;
        return true;
    }
    m_lights.assign(m_group);
    m_lightCount = m_lights.size();
    double minX, minY, maxX, maxY;
    m_group->getBounds(minX, minY, maxX, maxY);
    m_centreMapX = m_centerX * 12 + minX;
    m_centreMapY = m_centerY * 12 + minY;
    const double hx = (maxX - minX) * 0.5;
    const double hy = (maxY - minY) * 0.5;
    m_radius = std::sqrt(hx * hx + hy * hy);
    m_distance.assign(size_t(std::max(m_lightCount, 0)), 0.0);
    for (int i = 0; i < m_lightCount; ++i) {
        Light *light = m_lights[i];
        if (!light)
            continue;
        const Geometry g = light->geometry();
        const double dx = g.x - m_centreMapX;
        const double dy = g.y - m_centreMapY;
        m_distance[size_t(i)] = std::sqrt(dx * dx + dy * dy) / m_radius;
    }
    m_outputSize =
        QStringLiteral("%1 x %2").arg(truncate(maxX - minX) / 12 + 1).arg(truncate(maxY - minY) / 12 + 1);
    emit updateOutputSizeLabel(m_outputSize);
    return true;
}

void XYBurstEffect::refreshLights()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (!m_group) {
        m_lights.clear();
        m_lightCount = 0;
        return;
    }
    m_lights.resolve(m_model);
}

void XYBurstEffect::setCycleTime(double seconds)
{
    m_cycleTime = seconds;
    reportCycleTime();
}

void XYBurstEffect::setCenterX(double x)
{
    m_centerX = x;
    init();
}

void XYBurstEffect::setCenterY(double y)
{
    m_centerY = y;
    init();
}

void XYBurstEffect::internalUpdateLights()
{
    const qint64 elapsed = getTotalElapsedTime();
    if (m_lightCount <= 0 || m_lights.isEmpty() || m_distance.size() != size_t(m_lightCount))
        return;
    // No hue step without a width, no distances without a radius, no turn
    // without a cycle time: nothing to draw.
    if (m_width == 0 || !(m_radius > 0) || m_cycleTime == 0 || !std::isfinite(m_cycleTime))
        return;
    const qint64 n = truncate(double(elapsed) * (1 / m_cycleTime));
    const double h = double(n) / 1000.0 * 360.0;
    const double b = m_cycleDir == m_rainbowDir ? 360 - h : h;
    const double k = 36000.0 / double(m_width);
    m_wheel.reset(1 - m_transparency);
    for (int i = 0; i < m_lightCount; ++i) {
        Light *light = m_lights[i];
        if (!light)
            continue;
        const double d = m_distance[size_t(i)] * k;
        double hue = std::fmod(m_rainbowDir ? b + d : b - d, 360.0);
        if (hue < 0)
            hue += 360.0;
        if (!std::isfinite(hue))
            continue;
        const int whole = std::min(int(hue), 359);
        contribute(light, m_wheel.color(whole), m_wheel.screen(whole));
    }
}

QDomElement XYBurstEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendKey(doc, element, QStringLiteral("width"), QString::number(m_width));
    appendKey(doc, element, QStringLiteral("centerx"), number(m_centerX));
    appendKey(doc, element, QStringLiteral("centery"), number(m_centerY));
    appendKey(doc, element, QStringLiteral("cycledir"), m_cycleDir ? "1" : "0");
    appendKey(doc, element, QStringLiteral("rainbowdir"), m_rainbowDir ? "1" : "0");
    return element;
}

void XYBurstEffect::load(QDomElement *element)
{
    if (!element || element->isNull())
        return;
    baseClassLoad(element);
    for (QDomNode node = element->firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString v = node.firstChild().nodeValue();
        switch (s_parseMap.value(node.nodeName())) {
        case 49:
            setCycleTime(readDouble(v, 10.0));
            break;
        case 67:
            m_width = readUInt(v, 100);
            break;
        case 82:
            setCenterX(readDouble(v, 0.0));
            break;
        case 83:
            setCenterY(readDouble(v, 0.0));
            break;
        case 84:
            m_cycleDir = readFlag(v);
            break;
        case 85:
            m_rainbowDir = readFlag(v);
            break;
        default:
            break;
        }
    }
}
