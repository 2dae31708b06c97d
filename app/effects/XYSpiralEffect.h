#pragma once

#include "Effect.h"
#include "EffectLightList.h"
#include "HueWheel.h"

#include <vector>

class Group;

// A turning rainbow spiral around a centre point: a light's hue follows its
// angle around the centre (once per arm) plus a twist growing with its
// distance, and the pattern turns through the hue circle each cycle.
class XYSpiralEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(double m_period READ getCycleTime WRITE setCycleTime)
    Q_PROPERTY(QString m_outputSize READ getOutputSize)
    Q_PROPERTY(double m_centerX READ getCenterX WRITE setCenterX)
    Q_PROPERTY(double m_centerY READ getCenterY WRITE setCenterY)
    Q_PROPERTY(double m_twist READ getTwist WRITE setTwist)
    Q_PROPERTY(uint m_number READ getNumber WRITE setNumber)
    Q_PROPERTY(bool m_cw READ getClockwise WRITE setClockwise)

public:
    XYSpiralEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() override { return 15; }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setCycleTime(double seconds);
    double getCycleTime() const { return m_cycleTime; }
    void setTwist(double twist);
    double getTwist() const { return m_twist; }
    void setNumber(unsigned number);
    unsigned getNumber() const { return m_number; }
    void setClockwise(bool on);
    bool getClockwise() const { return m_cw; }
    void setCenterX(double x);
    double getCenterX() const { return m_centerX; }
    void setCenterY(double y);
    double getCenterY() const { return m_centerY; }
    QString getOutputSize() const { return m_outputSize; }
    quint16 baseHue(int light) const { return m_baseHue.at(size_t(light)); }
    double rotationSpeed() const { return m_rotationSpeed; }

signals:
    void updateOutputSizeLabel(QString s);

private:
    void refreshLights() override;

    void setInternalTwist(int twist);

    Group *m_group = nullptr;
    EffectLightList m_lights;
    int m_lightCount = 0;
    std::vector<quint16> m_baseHue;
    double m_centreMapX = 0;
    double m_centreMapY = 0;
    double m_cycleTime = 10.0;
    double m_twist = 10.0;
    quint32 m_number = 2;
    bool m_cw = true;
    double m_centerX = 0;
    double m_centerY = 0;
    double m_rotationSpeed = 0;
    QString m_outputSize = QStringLiteral("0 x 0");
    HueWheel m_wheel;
};
