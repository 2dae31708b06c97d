#pragma once

#include "EffectKind.h"
#include "NodeChaseEffect.h"

// Moves a streak of foreground colour along the group's nodes over a
// background colour, once per cycle: a body of a fixed width with a fading
// tail ahead of and behind it; with wrap it re-enters at the first node.
class StreakEffect : public NodeChaseEffect
{
    Q_OBJECT
    Q_PROPERTY(ZQColor m_fgColor READ getFgColor WRITE setFgColor)
    Q_PROPERTY(ZQColor m_bgColor READ getBgColor WRITE setBgColor)
    Q_PROPERTY(bool m_fgTransparency READ getFgTransparency WRITE setFgTransparency)
    Q_PROPERTY(bool m_bgTransparency READ getBgTransparency WRITE setBgTransparency)
    Q_PROPERTY(bool m_reverse READ getReverse WRITE setReverse)
    Q_PROPERTY(unsigned m_width READ getWidth WRITE setWidth)
    Q_PROPERTY(unsigned m_fTail READ getFwdTail WRITE setFwdTail)
    Q_PROPERTY(unsigned m_rTail READ getRevTail WRITE setRevTail)
    Q_PROPERTY(bool m_wrap READ getWrap WRITE setWrap)
    Q_PROPERTY(double m_cycleTime READ getCycleTime WRITE setCycleTime)

public:
    StreakEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::Streak); }
    void internalUpdateLights() override;

    void setWidth(unsigned w) { m_width = w; }
    unsigned getWidth() const { return m_width; }
    void setFwdTail(unsigned n) { m_fTail = n; }
    unsigned getFwdTail() const { return m_fTail; }
    void setRevTail(unsigned n) { m_rTail = n; }
    unsigned getRevTail() const { return m_rTail; }
    void setWrap(bool on) { m_wrap = on; }
    bool getWrap() const { return m_wrap; }

protected:
    void readKey(int key, const QString &value) override;

private:
    unsigned m_width = 4;
    unsigned m_fTail = 0;
    unsigned m_rTail = 0;
    bool m_wrap = false;
};
