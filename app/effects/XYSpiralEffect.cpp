#include "XYSpiralEffect.h"

#include "Light.h"

#include <algorithm>
#include <cmath>
#include <limits>

XYSpiralEffect::XYSpiralEffect(MapModel *model, quint64 gid, QDomElement *element)
    : XYCentredEffect(model, gid)
{
    load(element);
}

bool XYSpiralEffect::init()
{
    if (placeOnGroup()) {
        m_baseHue.assign(size_t(std::max(m_lightCount, 0)), 0);
        emit updateOutputSizeLabel(m_outputSize);
    }
    const qint64 twist = truncate(m_twist);
    setInternalTwist(int(std::clamp<qint64>(twist, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    m_rotationSpeed = double(m_number) * 360.0 / (m_cycleTime * 1000.0);
    return true;
}

void XYSpiralEffect::setInternalTwist(int twist)
{
    if (m_baseHue.size() != size_t(std::max(m_lightCount, 0)))
        return;
    const double arms = double(m_number) * 180;
    for (int i = 0; i < m_lightCount; ++i) {
        Light *light = m_lights[i];
        if (!light)
            continue;
        const QPointF d = fromCentre(light);
        const double dx = d.x();
        const double dy = d.y();
        const qint64 radial = twist == 0 ? 0 : truncate(std::sqrt(dx * dx + dy * dy) / twist * 40.0);
        const qint64 angle = truncate(std::atan2(dy, dx) * arms / M_PI);
        qint64 sum = m_cw ? radial - angle : radial + angle;
        if (sum < 0) {
            sum %= 360;
            if (sum < 0)
                sum += 360;
        }
        m_baseHue[size_t(i)] = quint16(quint64(sum));
    }
}

void XYSpiralEffect::setTwist(double twist)
{
    m_twist = twist;
    init();
}

void XYSpiralEffect::setNumber(unsigned number)
{
    m_number = number;
    init();
}

void XYSpiralEffect::setClockwise(bool on)
{
    m_cw = on;
    init();
}

void XYSpiralEffect::internalUpdateLights()
{
    m_rotationSpeed = double(m_number) * 360.0 / (m_cycleTime * 1000.0);
    // The elapsed time is taken modulo the end: without an end, or without
    // a cycle time to turn by, nothing is drawn.
    if (m_end == 0 || !std::isfinite(m_rotationSpeed))
        return;
    const qint64 r = getTotalElapsedTime() % qint64(m_end);
    if (m_lightCount <= 0 || m_lights.isEmpty() || m_baseHue.size() != size_t(m_lightCount))
        return;
    const qint64 rotation = truncate(double(r) * m_rotationSpeed);
    m_wheel.reset(1 - m_transparency);
    for (int i = 0; i < m_lightCount; ++i) {
        Light *light = m_lights[i];
        if (!light)
            continue;
        qint64 hue = std::min<qint64>(qint64(m_baseHue[size_t(i)]) + rotation, 65535) % 360;
        if (hue < 0)
            hue += 360;
        contribute(light, m_wheel.color(int(hue)), m_wheel.screen(int(hue)));
    }
}

QDomElement XYSpiralEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = effectElement(doc);
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendKey(doc, element, QStringLiteral("twist"), number(m_twist));
    appendKey(doc, element, QStringLiteral("number"), QString::number(m_number));
    appendKey(doc, element, QStringLiteral("clockwise"), m_cw ? "1" : "0");
    appendCentreKeys(doc, element);
    return element;
}

void XYSpiralEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 86:
        // Written with a fraction, read back with it.
        setTwist(readDouble(value, 10.0));
        break;
    case 87:
        setNumber(readSignedBits(value, 2));
        break;
    case 88:
        setClockwise(readFlagOrTrue(value));
        break;
    default:
        XYCentredEffect::readKey(key, value);
        break;
    }
}
