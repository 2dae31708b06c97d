#pragma once

#include "Effect.h"

class Group;
struct CollapsedLightArray;

// Fills the group's nodes one after the other with a foreground colour over
// a background colour, once per cycle.
class SweepEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(ZQColor m_fgColor READ getFgColor WRITE setFgColor)
    Q_PROPERTY(ZQColor m_bgColor READ getBgColor WRITE setBgColor)
    Q_PROPERTY(bool m_fgTransparency READ getFgTransparency WRITE setFgTransparency)
    Q_PROPERTY(bool m_bgTransparency READ getBgTransparency WRITE setBgTransparency)
    Q_PROPERTY(double m_cycleTime READ getCycleTime WRITE setCycleTime)
    Q_PROPERTY(bool m_direction READ getReverse WRITE setReverse)

public:
    SweepEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() override { return 12; }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setFgColor(ZQColor color);
    ZQColor getFgColor() const { return m_fgColor; }
    void setBgColor(ZQColor color);
    ZQColor getBgColor() const { return m_bgColor; }
    void setCycleTime(double seconds);
    double getCycleTime() const { return m_cycleTime; }
    void setReverse(bool on) { m_direction = on; }
    bool getReverse() const { return m_direction; }
    void setFgTransparency(bool on) { m_fgTransparency = on; }
    bool getFgTransparency() const { return m_fgTransparency; }
    void setBgTransparency(bool on) { m_bgTransparency = on; }
    bool getBgTransparency() const { return m_bgTransparency; }
    double currentPosition() const { return m_position; }

private:
    Group *m_group = nullptr;
    ZQColor m_fgColor;
    ZQColor m_bgColor;
    bool m_fgTransparency = false;
    bool m_bgTransparency = false;
    double m_nodeCount = 0;
    double m_cycleTime = 10.0;
    bool m_direction = false;
    double m_position = 0;
    CollapsedLightArray *m_lightArray = nullptr;
};
