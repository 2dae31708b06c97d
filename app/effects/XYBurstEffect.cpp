#include "XYBurstEffect.h"

#include "Light.h"

#include <algorithm>
#include <cmath>

XYBurstEffect::XYBurstEffect(MapModel *model, quint64 gid, QDomElement *element)
    : XYCentredEffect(model, gid)
{
    load(element);
}

bool XYBurstEffect::init()
{
    const std::optional<QSizeF> span = placeOnGroup();
    if (!span)
        return true;
    const double hx = span->width() * 0.5;
    const double hy = span->height() * 0.5;
    m_radius = std::sqrt(hx * hx + hy * hy);
    m_distance.assign(size_t(std::max(m_lightCount, 0)), 0.0);
    for (int i = 0; i < m_lightCount; ++i) {
        Light *light = m_lights[i];
        if (!light)
            continue;
        const QPointF d = fromCentre(light);
        m_distance[size_t(i)] = std::sqrt(d.x() * d.x() + d.y() * d.y()) / m_radius;
    }
    emit updateOutputSizeLabel(m_outputSize);
    return true;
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
    QDomElement element = effectElement(doc);
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendKey(doc, element, QStringLiteral("width"), QString::number(m_width));
    appendCentreKeys(doc, element);
    appendKey(doc, element, QStringLiteral("cycledir"), m_cycleDir ? "1" : "0");
    appendKey(doc, element, QStringLiteral("rainbowdir"), m_rainbowDir ? "1" : "0");
    return element;
}

void XYBurstEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 67:
        m_width = readUInt(value, 100);
        break;
    case 84:
        m_cycleDir = readFlag(value);
        break;
    case 85:
        m_rainbowDir = readFlag(value);
        break;
    default:
        XYCentredEffect::readKey(key, value);
        break;
    }
}
