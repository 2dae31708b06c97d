#pragma once

#include "Effect.h"

#include <QColor>
#include <QDateTime>

#include <vector>

class Group;
struct CollapsedLightArray;

// Lights random nodes of the group in a sparkle colour that fades back into
// a background colour; 8-bit RGB mixing, timed by the wall clock.
class SparkleGroupEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(QColor m_sparkleColor READ getSparkleColor WRITE setSparkleColor)
    Q_PROPERTY(QColor m_bgColor READ getBgColor WRITE setBgColor)
    Q_PROPERTY(bool m_sparkleTransparency READ getSparkleTransparency WRITE setSparkleTransparency)
    Q_PROPERTY(bool m_bgTransparency READ getBgTransparency WRITE setBgTransparency)
    Q_PROPERTY(unsigned m_decayRate READ getDecayRate WRITE setDecayRate)

public:
    SparkleGroupEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() override { return 10; }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setSparkleColor(QColor color);
    QColor getSparkleColor() const { return m_sparkleColor; }
    void setBgColor(QColor color);
    QColor getBgColor() const { return m_bgColor; }
    void setSparkleTransparency(bool on) { m_sparkleTransparency = on; }
    bool getSparkleTransparency() const { return m_sparkleTransparency; }
    void setBgTransparency(bool on) { m_bgTransparency = on; }
    bool getBgTransparency() const { return m_bgTransparency; }
    void setDecayRate(unsigned rate) { m_decayRate = rate; }
    unsigned getDecayRate() const { return m_decayRate; }
    void setDensity(unsigned density) { m_density = density; }
    unsigned getDensity() const { return m_density; }
    void setCycleTime(double seconds);
    double getCycleTime() const { return m_cycleTime; }
    qint32 getBurstDelay() const { return m_burstDelay; }

private:
    QColor m_sparkleColor;
    QColor m_bgColor;
    int m_sparkleRed = 255;
    int m_sparkleGreen = 255;
    int m_sparkleBlue = 255;
    int m_bgRed = 0;
    int m_bgGreen = 0;
    int m_bgBlue = 0;
    bool m_sparkleTransparency = false;
    bool m_bgTransparency = false;
    quint32 m_decayRate = 10;
    quint32 m_density = 10;
    double m_cycleTime = 10.0;
    qint32 m_burstDelay = 0;
    QDateTime m_burstClock;
    QDateTime m_decayClock;
    Group *m_group = nullptr;
    CollapsedLightArray *m_lightArray = nullptr;
    std::vector<qint32> m_levels;
};
