#pragma once

#include "Effect.h"
#include "EffectKind.h"

#include <vector>

class Group;
struct CollapsedLightArray;

// Steps every node of its group through a cycle of colours of random hue,
// each held and then faded into the next; all share the start colour's
// saturation, value, alpha and profile. Nodes may run the cycle shifted.
class RandomColorEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(double m_offset READ getOffset WRITE setOffset)
    Q_PROPERTY(unsigned m_cycleCount READ getCycleCount WRITE setCycleCount)
    Q_PROPERTY(double m_fadetime READ getFadeTime WRITE setFadeTime)
    Q_PROPERTY(ZQColor m_startcolor READ getStartColor WRITE setStartColor)
    Q_PROPERTY(double m_timePerColor READ getTime WRITE setTime)

public:
    // Longest cycle a document may ask for.
    static constexpr quint32 MaxCycleCount = 10000;

    RandomColorEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::RandomColor); }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setStartColor(ZQColor color);
    ZQColor getStartColor() const { return m_startcolor; }
    void setTime(double seconds);
    double getTime() const { return m_timePerColor; }
    void setCycleCount(unsigned count);
    unsigned getCycleCount() const { return m_cycleCount; }
    void setFadeTime(double seconds) { m_fadetime = seconds; }
    double getFadeTime() const { return m_fadetime; }
    void setOffset(double seconds) { m_offset = seconds; }
    double getOffset() const { return m_offset; }
    const std::vector<int> &hueTable() const { return m_hues; }

protected:
    void readKey(int key, const QString &value) override;

private:
    void contributeNode(int node, const ZQColor &color, const QColor &screen);

    ZQColor m_startcolor;
    double m_timePerColor = 5.0;
    double m_fadetime = 0.5;
    double m_offset = 0.0;
    quint32 m_cycleCount = 10;
    Group *m_group = nullptr;
    CollapsedLightArray *m_lightArray = nullptr;
    int m_startHue = -1;
    unsigned m_startSaturation = 0;
    unsigned m_startValue = 0;
    unsigned m_startAlpha = 0;
    std::vector<int> m_hues;

    // The fading colours made this frame, by step and time into it.
    struct Fading
    {
        quint64 frame = 0; // valid in this frame only
        quint32 step = 0;
        quint32 into = 0;
        ZQColor color;
        QColor screen;
    };
    static constexpr int FadingBits = 9;
    static constexpr quint32 FadingSlots = 1u << FadingBits;
    std::vector<Fading> m_fading;
    quint64 m_fadingFrame = 0;

    // One step's colour and the next one's, with their screen colours.
    struct StepColors
    {
        ZQColor current;
        ZQColor next;
        ZQColor currentScreen;
        ZQColor nextScreen;
    };
    void makeStepColors(quint32 step, ColorUtils::TintlockProfileID profile, bool screens, StepColors &colors) const;
    // The colour `fade` of the way back from the next step's to this one's.
    void mixStepColors(const StepColors &colors, double fade, bool screens, double alpha, ZQColor &color,
                       QColor &screen) const;
};
