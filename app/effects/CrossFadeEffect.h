#pragma once

#include "Effect.h"

class Group;
struct CollapsedLightArray;

// Fades every light of the group from a start colour to an end colour over
// a set time, then starts again; either end can be fully transparent.
class CrossFadeEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(ZQColor m_startcolor READ getStartColor WRITE setStartColor)
    Q_PROPERTY(ZQColor m_endcolor READ getEndColor WRITE setEndColor)
    Q_PROPERTY(bool m_starttrans READ getStartTrans WRITE setStartTrans)
    Q_PROPERTY(bool m_endtrans READ getEndTrans WRITE setEndTrans)
    Q_PROPERTY(double m_time READ getTime WRITE setTime)

public:
    CrossFadeEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() override { return 2; }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setStartColor(ZQColor color) { m_startcolor = color; }
    ZQColor getStartColor() const { return m_startcolor; }
    void setEndColor(ZQColor color) { m_endcolor = color; }
    ZQColor getEndColor() const { return m_endcolor; }
    void setStartTrans(bool on) { m_starttrans = on; }
    bool getStartTrans() const { return m_starttrans; }
    void setEndTrans(bool on) { m_endtrans = on; }
    bool getEndTrans() const { return m_endtrans; }
    void setTime(double seconds);
    double getTime() const { return m_time; }

private:
    ZQColor m_startcolor;
    ZQColor m_endcolor;
    bool m_starttrans = false;
    bool m_endtrans = false;
    double m_time = 5.0;
    Group *m_group = nullptr;
    CollapsedLightArray *m_lightArray = nullptr;
};
