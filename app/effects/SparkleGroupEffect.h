#pragma once

#include "EffectKind.h"
#include "SparklingEffect.h"

#include <QColor>
#include <QDateTime>

struct CollapsedLightArray;

// Lights random nodes of the group in a sparkle colour that fades back into
// a background colour; 8-bit RGB mixing, timed by the wall clock.
class SparkleGroupEffect : public SparklingEffect
{
    Q_OBJECT
    Q_PROPERTY(QColor m_sparkleColor READ getSparkleColor WRITE setSparkleColor)
    Q_PROPERTY(QColor m_bgColor READ getBgColor WRITE setBgColor)
    Q_PROPERTY(bool m_sparkleTransparency READ getSparkleTransparency WRITE setSparkleTransparency)
    Q_PROPERTY(bool m_bgTransparency READ getBgTransparency WRITE setBgTransparency)
    Q_PROPERTY(unsigned m_decayRate READ getDecayRate WRITE setDecayRate)

public:
    SparkleGroupEffect(MapModel *model, quint64 gid, QDomElement *element);

    int getTypeId() const override { return typeId(EffectKind::SparkleGroup); }
    bool init() override;
    void internalUpdateLights() override;

    void setSparkleColor(QColor color);
    QColor getSparkleColor() const { return m_sparkleColor; }
    void setBgColor(QColor color);
    QColor getBgColor() const { return m_bgColor; }

protected:
    void readKey(int key, const QString &value) override;
    QString sparkleColorText() const override;
    QString bgColorText() const override;

private:
    QColor m_sparkleColor;
    QColor m_bgColor;
    int m_sparkleRed = 255;
    int m_sparkleGreen = 255;
    int m_sparkleBlue = 255;
    int m_bgRed = 0;
    int m_bgGreen = 0;
    int m_bgBlue = 0;
    QDateTime m_burstClock;
    QDateTime m_decayClock;
    CollapsedLightArray *m_lightArray = nullptr;
};
