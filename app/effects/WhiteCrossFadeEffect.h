#pragma once

#include "EffectKind.h"
#include "TimedFadeEffect.h"
#include "WhiteKeys.h"

// Fades every light of its group from a start white to an end white over a
// cycle time, then starts again; each white follows the white rule.
class WhiteCrossFadeEffect : public TimedFadeEffect
{
    Q_OBJECT
    Q_PROPERTY(unsigned m_temperatureStart READ getTemperatureStart WRITE setTemperatureStart)
    Q_PROPERTY(unsigned m_intensityStart READ getIntensityStart WRITE setIntensityStart)
    Q_PROPERTY(unsigned m_warmStart READ getWarmStart WRITE setWarmStart)
    Q_PROPERTY(unsigned m_coolStart READ getCoolStart WRITE setCoolStart)
    Q_PROPERTY(unsigned m_inputTypeStart READ getInputTypeStart WRITE setInputTypeStart)
    Q_PROPERTY(unsigned m_temperatureEnd READ getTemperatureEnd WRITE setTemperatureEnd)
    Q_PROPERTY(unsigned m_intensityEnd READ getIntensityEnd WRITE setIntensityEnd)
    Q_PROPERTY(unsigned m_warmEnd READ getWarmEnd WRITE setWarmEnd)
    Q_PROPERTY(unsigned m_coolEnd READ getCoolEnd WRITE setCoolEnd)
    Q_PROPERTY(unsigned m_inputTypeEnd READ getInputTypeEnd WRITE setInputTypeEnd)
    Q_PROPERTY(bool m_starttrans READ getStartTransparency WRITE setStartTransparency)
    Q_PROPERTY(bool m_endtrans READ getEndTransparency WRITE setEndTransparency)
    Q_PROPERTY(double m_time READ getTime WRITE setTime)

public:
    WhiteCrossFadeEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::WhiteCrossFade); }
    void internalUpdateLights() override;

    unsigned getTemperatureStart() const { return m_temperatureStart; }
    void setTemperatureStart(unsigned v) { m_temperatureStart = v; }
    unsigned getIntensityStart() const { return m_intensityStart; }
    void setIntensityStart(unsigned v) { m_intensityStart = v; }
    unsigned getWarmStart() const { return m_warmStart; }
    void setWarmStart(unsigned v) { m_warmStart = v; }
    unsigned getCoolStart() const { return m_coolStart; }
    void setCoolStart(unsigned v) { m_coolStart = v; }
    unsigned getInputTypeStart() const { return m_inputTypeStart; }
    void setInputTypeStart(unsigned v) { m_inputTypeStart = v; }
    unsigned getTemperatureEnd() const { return m_temperatureEnd; }
    void setTemperatureEnd(unsigned v) { m_temperatureEnd = v; }
    unsigned getIntensityEnd() const { return m_intensityEnd; }
    void setIntensityEnd(unsigned v) { m_intensityEnd = v; }
    unsigned getWarmEnd() const { return m_warmEnd; }
    void setWarmEnd(unsigned v) { m_warmEnd = v; }
    unsigned getCoolEnd() const { return m_coolEnd; }
    void setCoolEnd(unsigned v) { m_coolEnd = v; }
    unsigned getInputTypeEnd() const { return m_inputTypeEnd; }
    void setInputTypeEnd(unsigned v) { m_inputTypeEnd = v; }
    bool getStartTransparency() const { return m_starttrans; }
    void setStartTransparency(bool on) { m_starttrans = on; }
    bool getEndTransparency() const { return m_endtrans; }
    void setEndTransparency(bool on) { m_endtrans = on; }

protected:
    void readKey(int key, const QString &value) override;

private:
    WhiteKeys::Values startValues();
    WhiteKeys::Values endValues();

    quint32 m_temperatureStart = 255;
    quint32 m_temperatureEnd = 255;
    quint32 m_intensityStart = 50;
    quint32 m_intensityEnd = 50;
    quint32 m_warmStart = 127;
    quint32 m_warmEnd = 127;
    quint32 m_coolStart = 127;
    quint32 m_coolEnd = 127;
    quint32 m_inputTypeStart = 0;
    quint32 m_inputTypeEnd = 0;
};
