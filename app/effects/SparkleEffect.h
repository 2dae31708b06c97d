#pragma once

#include "EffectKind.h"
#include "SparklingEffect.h"
#include "EffectLightList.h"


// Over a background colour, single lights of the group flash up in a sparkle
// colour at random moments and fade back into the background.
class SparkleEffect : public SparklingEffect
{
    Q_OBJECT
    Q_PROPERTY(ZQColor m_sparkleColor READ getSparkleColor WRITE setSparkleColor)
    Q_PROPERTY(ZQColor m_bgColor READ getBgColor WRITE setBgColor)
    Q_PROPERTY(bool m_sparkleTransparency READ getSparkleTransparency WRITE setSparkleTransparency)
    Q_PROPERTY(bool m_bgTransparency READ getBgTransparency WRITE setBgTransparency)
    Q_PROPERTY(unsigned m_decayRate READ getDecayRate WRITE setDecayRate)
    Q_PROPERTY(unsigned m_density READ getDensity WRITE setDensity)
    Q_PROPERTY(unsigned m_timeConstant READ getTimeConstant WRITE setTimeConstant)

public:
    SparkleEffect(MapModel *model, quint64 gid, QDomElement *element);

    int getTypeId() const override { return typeId(EffectKind::Sparkle); }
    bool init() override;
    void internalUpdateLights() override;

    void setSparkleColor(ZQColor color);
    ZQColor getSparkleColor() const { return m_sparkleColor; }
    void setBgColor(ZQColor color);
    ZQColor getBgColor() const { return m_bgColor; }
    void setTimeConstant(unsigned seconds);
    unsigned getTimeConstant() const { return m_timeConstant; }

protected:
    void readKey(int key, const QString &value) override;
    QString sparkleColorText() const override;
    QString bgColorText() const override;

private:
    void refreshLights() override;

    ZQColor m_sparkleColor;
    ZQColor m_bgColor;
    quint32 m_timeConstant = 10;
    EffectLightList m_lights;
    int m_lightCount = 0;
};
