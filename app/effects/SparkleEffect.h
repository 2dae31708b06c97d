#pragma once

#include "Effect.h"
#include "EffectLightList.h"

#include <vector>

class Group;

// Over a background colour, single lights of the group flash up in a sparkle
// colour at random moments and fade back into the background.
class SparkleEffect : public Effect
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

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() override { return 9; }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setSparkleColor(ZQColor color);
    ZQColor getSparkleColor() const { return m_sparkleColor; }
    void setBgColor(ZQColor color);
    ZQColor getBgColor() const { return m_bgColor; }
    void setSparkleTransparency(bool on) { m_sparkleTransparency = on; }
    bool getSparkleTransparency() const { return m_sparkleTransparency; }
    void setBgTransparency(bool on) { m_bgTransparency = on; }
    bool getBgTransparency() const { return m_bgTransparency; }
    void setDecayRate(unsigned rate) { m_decayRate = rate; }
    unsigned getDecayRate() const { return m_decayRate; }
    void setDensity(unsigned density) { m_density = density; }
    unsigned getDensity() const { return m_density; }
    void setTimeConstant(unsigned seconds);
    unsigned getTimeConstant() const { return m_timeConstant; }
    void setCycleTime(double seconds);
    double getCycleTime() const { return m_cycleTime; }
    qint32 getBurstDelay() const { return m_burstDelay; }

private:
    void refreshLights() override;

    ZQColor m_sparkleColor;
    ZQColor m_bgColor;
    bool m_sparkleTransparency = false;
    bool m_bgTransparency = false;
    quint32 m_decayRate = 10;
    quint32 m_density = 10;
    quint32 m_timeConstant = 10;
    double m_cycleTime = 10.0;
    qint32 m_burstDelay = 0;
    Group *m_group = nullptr;
    EffectLightList m_lights;
    int m_lightCount = 0;
    std::vector<qint32> m_levels;
};
