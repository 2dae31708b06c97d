#pragma once

#include "Effect.h"

class Group;
struct CollapsedLightArray;

// What the cross fades share: every light of the group fades from a start to
// an end over a time, then starts again, either end optionally transparent.
// The kinds declare their own properties and accessors, so each keeps its
// names and property order.
class TimedFadeEffect : public Effect
{
    Q_OBJECT

public:
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void load(QDomElement *element) override;

    void setTime(double seconds);
    double getTime() const { return m_time; }

protected:
    TimedFadeEffect(MapModel *model, quint64 gid);

    // Appends starttrans, endtrans and time.
    void appendFadeKeys(QDomDocument &doc, QDomElement &element) const;
    // The shared keys: starttrans, endtrans, time.
    void readKey(int key, const QString &value) override;

    bool m_starttrans = false;
    bool m_endtrans = false;
    double m_time = 5.0;
    Group *m_group = nullptr;
    CollapsedLightArray *m_lightArray = nullptr;
};
