#pragma once

#include "Effect.h"
#include "EffectKind.h"
#include "WhiteKeys.h"

class Group;
struct CollapsedLightArray;

// Gives every light of its group one steady white of a warm and a cool
// level, set directly or derived from a temperature balance and an intensity.
class FixedWhiteEffect : public Effect
{
    Q_OBJECT

public:
    FixedWhiteEffect(MapModel *model, quint64 gid, QDomElement *element);

    // The white rule: red and blue the warm level, green the cool level.
    static ZQColor whiteColor(quint32 temperature, quint32 intensity, quint32 warm, quint32 cool, quint32 inputType);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::FixedWhite); }
    quint32 getCycleTimeMS() const override { return 1000; }
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setTemperature(unsigned v) { m_temperature = v; }
    unsigned getTemperature() const { return m_temperature; }
    void setIntensity(unsigned v) { m_intensity = v; }
    unsigned getIntensity() const { return m_intensity; }
    void setInputType(unsigned v) { m_inputType = v; }
    unsigned getInputType() const { return m_inputType; }
    void setWarm(unsigned v) { m_warm = v; }
    unsigned getWarm() const { return m_warm; }
    void setCool(unsigned v) { m_cool = v; }
    unsigned getCool() const { return m_cool; }

protected:
    void readKey(int key, const QString &value) override;

private:
    WhiteKeys::Values values();

    quint32 m_temperature = 255;
    quint32 m_intensity = 50;
    quint32 m_warm = 127;
    quint32 m_cool = 127;
    quint32 m_inputType = 0;
    Group *m_group = nullptr;
    CollapsedLightArray *m_lightArray = nullptr;
};
