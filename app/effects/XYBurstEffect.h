#pragma once

#include "Effect.h"
#include "EffectLightList.h"
#include "HueWheel.h"

#include <vector>

class Group;

// Rings of rainbow around a centre point: a light's hue follows its distance
// from the centre, and the pattern turns through the hue circle each cycle.
class XYBurstEffect : public Effect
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
    int getTypeId() override { return 14; }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setCycleTime(double seconds);
    double getCycleTime() const { return m_cycleTime; }
    void setWidth(unsigned width) { m_width = width; }
    unsigned getWidth() const { return m_width; }
    void setCenterX(double x);
    double getCenterX() const { return m_centerX; }
    void setCenterY(double y);
    double getCenterY() const { return m_centerY; }
    void setCycleDir(bool outward) { m_cycleDir = outward; }
    bool getCycleDir() const { return m_cycleDir; }
    void setRainbowDir(bool growing) { m_rainbowDir = growing; }
    bool getRainbowDir() const { return m_rainbowDir; }
    QString getOutputSize() const { return m_outputSize; }
    double getRadius() const { return m_radius; }
    double distance(int light) const { return m_distance.at(size_t(light)); }

signals:
    void updateOutputSizeLabel(QString s);

private:
    void refreshLights() override;

    Group *m_group = nullptr;
    EffectLightList m_lights;
    int m_lightCount = 0;
    std::vector<double> m_distance;
    double m_radius = 0;
    double m_centreMapX = 0;
    double m_centreMapY = 0;
    bool m_cycleDir = false;
    bool m_rainbowDir = false;
    double m_cycleTime = 10.0;
    quint32 m_width = 100;
    double m_centerX = 0;
    double m_centerY = 0;
    QString m_outputSize = QStringLiteral("0 x 0");
    HueWheel m_wheel;
};
