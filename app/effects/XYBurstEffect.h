#pragma once

#include "EffectKind.h"
#include "XYCentredEffect.h"

#include <vector>

// Rings of rainbow around a centre point: a light's hue follows its distance
// from the centre, and the pattern turns through the hue circle each cycle.
class XYBurstEffect : public XYCentredEffect
{
    Q_OBJECT
    Q_PROPERTY(double m_period READ getCycleTime WRITE setCycleTime)
    Q_PROPERTY(uint m_width READ getWidth WRITE setWidth)
    Q_PROPERTY(QString m_outputSize READ getOutputSize)
    Q_PROPERTY(double m_centerX READ getCenterX WRITE setCenterX)
    Q_PROPERTY(double m_centerY READ getCenterY WRITE setCenterY)
    Q_PROPERTY(bool m_rainbowDir READ getRainbowDir WRITE setRainbowDir)
    Q_PROPERTY(bool m_cycleDir READ getCycleDir WRITE setCycleDir)

public:
    XYBurstEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::XYBurst); }
    bool init() override;
    void internalUpdateLights() override;

    void setWidth(unsigned width) { m_width = width; }
    unsigned getWidth() const { return m_width; }
    void setCycleDir(bool outward) { m_cycleDir = outward; }
    bool getCycleDir() const { return m_cycleDir; }
    void setRainbowDir(bool growing) { m_rainbowDir = growing; }
    bool getRainbowDir() const { return m_rainbowDir; }
    double getRadius() const { return m_radius; }
    double distance(int light) const { return m_distance.at(size_t(light)); }

protected:
    void readKey(int key, const QString &value) override;

private:
    std::vector<double> m_distance;
    double m_radius = 0;
    bool m_cycleDir = false;
    bool m_rainbowDir = false;
    quint32 m_width = 100;
};
