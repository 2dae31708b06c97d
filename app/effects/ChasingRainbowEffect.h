#pragma once

#include "Effect.h"
#include "EffectKind.h"

#include <vector>

class Group;
struct CollapsedLightArray;

// Turns the hue of the group's lights around the colour wheel from the hue
// of a start colour, keeping its saturation, value and alpha; every node is
// a fixed number of degrees further along.
class ChasingRainbowEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(double m_cycletime READ getCycleTime WRITE setCycleTime)
    Q_PROPERTY(double m_groupoffset READ getGroupOffset WRITE setGroupOffset)
    Q_PROPERTY(ZQColor m_startcolor READ getStartColor WRITE setStartColor)
    Q_PROPERTY(bool m_reverseDir READ getReverseDir WRITE setReverseDir)
    Q_PROPERTY(bool m_reverseColor READ getReverseColor WRITE setReverseColor)

public:
    ChasingRainbowEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::ChasingRainbow); }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void updateEndTime() override;
    void load(QDomElement *element) override;

    void setCycleTime(double seconds);
    double getCycleTime() const { return m_cycletime; }
    void setGroupOffset(double degrees) { m_groupoffset = degrees; }
    double getGroupOffset() const { return m_groupoffset; }
    void setStartColor(ZQColor color);
    ZQColor getStartColor() const { return m_startcolor; }
    void setReverseDir(bool on) { m_reverseDir = on; }
    bool getReverseDir() const { return m_reverseDir; }
    void setReverseColor(bool on) { m_reverseColor = on; }
    bool getReverseColor() const { return m_reverseColor; }
    double currentHue() const { return m_hue; }

protected:
    void readKey(int key, const QString &value) override;

private:
    double m_cycletime = 5.0;
    double m_groupoffset = 0.5;
    ZQColor m_startcolor;
    Group *m_group = nullptr;
    CollapsedLightArray *m_lightArray = nullptr;
    double m_hue = 0;
    int m_hueAdvance = 0;
    ZQColor m_color;
    int m_startHue = -1;
    unsigned m_startSaturation = 0;
    unsigned m_startValue = 0;
    bool m_reverseDir = false;
    bool m_reverseColor = false;

    // Nodes of one frame share the colour of each whole hue.
    struct HueSlot
    {
        quint32 generation = 0;
        ZQColor color;
        QColor screen;
    };
    std::vector<HueSlot> m_hueSlots;
    quint32 m_generation = 0;
};
