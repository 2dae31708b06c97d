#pragma once

#include "EffectKind.h"
#include "TimedFadeEffect.h"

// Fades every light of the group from a start colour to an end colour over
// a set time, then starts again; either end can be fully transparent.
class CrossFadeEffect : public TimedFadeEffect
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
    int getTypeId() const override { return typeId(EffectKind::CrossFade); }
    void internalUpdateLights() override;

    void setStartColor(ZQColor color) { m_startcolor = color; }
    ZQColor getStartColor() const { return m_startcolor; }
    void setEndColor(ZQColor color) { m_endcolor = color; }
    ZQColor getEndColor() const { return m_endcolor; }
    void setStartTrans(bool on) { m_starttrans = on; }
    bool getStartTrans() const { return m_starttrans; }
    void setEndTrans(bool on) { m_endtrans = on; }
    bool getEndTrans() const { return m_endtrans; }

protected:
    void readKey(int key, const QString &value) override;

private:
    ZQColor m_startcolor;
    ZQColor m_endcolor;
};
