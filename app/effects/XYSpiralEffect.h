#pragma once

#include "EffectKind.h"
#include "XYCentredEffect.h"

#include <vector>

// A turning rainbow spiral around a centre point: a light's hue follows its
// angle around the centre (once per arm) plus a twist growing with its
// distance, and the pattern turns through the hue circle each cycle.
class XYSpiralEffect : public XYCentredEffect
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
    int getTypeId() const override { return typeId(EffectKind::XYSpiral); }
    bool init() override;
    void internalUpdateLights() override;

    void setTwist(double twist);
    double getTwist() const { return m_twist; }
    void setNumber(unsigned number);
    unsigned getNumber() const { return m_number; }
    void setClockwise(bool on);
    bool getClockwise() const { return m_cw; }
    quint16 baseHue(int light) const { return m_baseHue.at(size_t(light)); }
    double rotationSpeed() const { return m_rotationSpeed; }

protected:
    void readKey(int key, const QString &value) override;

private:
    void setInternalTwist(int twist);

    std::vector<quint16> m_baseHue;
    double m_twist = 10.0;
    quint32 m_number = 2;
    bool m_cw = true;
    double m_rotationSpeed = 0;
};
