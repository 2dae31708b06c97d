#pragma once

#include "EffectKind.h"
#include "NodeChaseEffect.h"

// Fills the group's nodes one after the other with a foreground colour over
// a background colour, once per cycle.
class SweepEffect : public NodeChaseEffect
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
    int getTypeId() const override { return typeId(EffectKind::Sweep); }
    void internalUpdateLights() override;
};
