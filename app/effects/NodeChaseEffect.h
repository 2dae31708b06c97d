#pragma once

#include "Effect.h"

class Group;
struct CollapsedLightArray;

// What the group chases share: a foreground colour running over a background
// colour along the group's nodes once per cycle, each colour optionally
// transparent. The kinds declare their own properties, so each keeps its
// property names and order.
class NodeChaseEffect : public Effect
{
    Q_OBJECT

public:
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void load(QDomElement *element) override;

    void setFgColor(ZQColor color);
    ZQColor getFgColor() const { return m_fgColor; }
    void setBgColor(ZQColor color);
    ZQColor getBgColor() const { return m_bgColor; }
    void setCycleTime(double seconds);
    double getCycleTime() const { return m_cycleTime; }
    void setReverse(bool on) { m_reverse = on; }
    bool getReverse() const { return m_reverse; }
    void setFgTransparency(bool on) { m_fgTransparency = on; }
    bool getFgTransparency() const { return m_fgTransparency; }
    void setBgTransparency(bool on) { m_bgTransparency = on; }
    bool getBgTransparency() const { return m_bgTransparency; }
    double currentPosition() const { return m_position; }

protected:
    NodeChaseEffect(MapModel *model, quint64 gid);

    // The colours of one frame with their screen forms.
    struct FrameColors
    {
        ZQColor fg;
        ZQColor bg;
        QColor screenFg;
        QColor screenBg;
    };
    FrameColors frameColors() const;
    // The cycle in milliseconds; a negative cycle time runs like its length.
    qint64 cyclePeriod() const;
    // Gives every light of node i the colour.
    void paintNode(int i, const ZQColor &color, const QColor &screen);

    void appendColorKeys(QDomDocument &doc, QDomElement &element) const;
    void appendTransparencyKeys(QDomDocument &doc, QDomElement &element) const;
    // The shared keys: cycle time, colours, transparencies, reverse.
    void readKey(int key, const QString &value) override;

    Group *m_group = nullptr;
    ZQColor m_fgColor;
    ZQColor m_bgColor;
    bool m_fgTransparency = false;
    bool m_bgTransparency = false;
    bool m_reverse = false;
    double m_nodeCount = 0;
    double m_cycleTime = 10.0;
    double m_position = 0;
    CollapsedLightArray *m_lightArray = nullptr;
};
