#pragma once

#include "Effect.h"
#include "EffectLightList.h"
#include "HueWheel.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

class Group;
class Light;

// What the rainbows around a centre point share: the group's lights, a
// centre given in map cells from the group's corner, the output size in
// cells and a cycle time. The kinds declare their own properties, so each
// keeps its property names and order.
class XYCentredEffect : public Effect
{
    Q_OBJECT

public:
    quint32 getCycleTimeMS() const override;
    void load(QDomElement *element) override;

    void setCycleTime(double seconds);
    double getCycleTime() const { return m_cycleTime; }
    void setCenterX(double x);
    double getCenterX() const { return m_centerX; }
    void setCenterY(double y);
    double getCenterY() const { return m_centerY; }
    QString getOutputSize() const { return m_outputSize; }

signals:
    void updateOutputSizeLabel(QString s);

protected:
    XYCentredEffect(MapModel *model, quint64 gid);

    // Takes the group's lights, places the centre on the map and sets the
    // output size; gives the group's extent, none (and no lights) without a
    // group.
    std::optional<QSizeF> placeOnGroup();
    // The light's offset from the centre on the map.
    QPointF fromCentre(const Light *light) const;
    void appendCentreKeys(QDomDocument &doc, QDomElement &element) const;
    // The shared keys: cycle time and centre.
    void readKey(int key, const QString &value) override;

    Group *m_group = nullptr;
    EffectLightList m_lights;
    int m_lightCount = 0;
    double m_centreMapX = 0;
    double m_centreMapY = 0;
    double m_cycleTime = 10.0;
    double m_centerX = 0;
    double m_centerY = 0;
    QString m_outputSize = QStringLiteral("0 x 0");
    HueWheel m_wheel;

private:
    void refreshLights() override;
};
