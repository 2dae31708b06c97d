#pragma once

#include "Effect.h"

#include <vector>

class Group;

// What the sparkle kinds share: random bursts light some of the group's
// places to full level, which then decays at a rate; either colour can be
// transparent. The kinds hold their colours and declare their own
// properties, so each keeps its property names and order.
class SparklingEffect : public Effect
{
    Q_OBJECT

public:
    QDomElement getDomElement(QDomDocument doc) override;
    quint32 getCycleTimeMS() const override;
    void load(QDomElement *element) override;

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

protected:
    SparklingEffect(MapModel *model, quint64 gid);

    // Reseeds the draws and picks the delay of the first burst.
    void restartBursts();
    // Lights a random number of the count places and picks the next delay.
    void burst(int count);

    // The colours as the kind writes them.
    virtual QString sparkleColorText() const = 0;
    virtual QString bgColorText() const = 0;
    // The shared keys: decay, density, transparencies.
    void readKey(int key, const QString &value) override;

    bool m_sparkleTransparency = false;
    bool m_bgTransparency = false;
    quint32 m_decayRate = 10;
    quint32 m_density = 10;
    double m_cycleTime = 10.0;
    qint32 m_burstDelay = 0;
    Group *m_group = nullptr;
    std::vector<qint32> m_levels;
};
