#pragma once

#include "KeystraEffectType.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

// A keypad button effect. Setters of the kinds emit effectParamsChanged()
// after a change; setDataFromJson changes values without a signal.
class KeystraEffect : public QObject
{
    Q_OBJECT

public:
    KeystraEffect(QObject *parent, KeystraEffectType type);

    KeystraEffectType type() const { return m_type; }

    virtual void setDataFromJson(QJsonObject &json) = 0;
    virtual QJsonObject getDataToJson() const = 0;

    // One colour as the keypad carries it: hue in keypad units, saturation,
    // intensity, and CIE x and y times 10000 (0 unless the colour is Yxy).
    struct KeypadColor
    {
        int hue = 0;
        int saturation = 0;
        int intensity = 0;
        int x = 0;
        int y = 0;
    };
    // The text form of the keypad colour; an x and y pair of non-zero values
    // takes its chromaticity from them, in the keypad's fixture class.
    static QString colorFromKeypad(const KeypadColor &color);
    static KeypadColor colorToKeypad(const QString &text);

signals:
    void effectParamsChanged();

protected:
    // As colorFromKeypad, remembering the keypad's own values for the colour
    // at slot: while the colour there stays the same text, keypadColorAt()
    // gives those values back instead of converting through whole degrees.
    QString readKeypadColor(int slot, const KeypadColor &color);
    KeypadColor keypadColorAt(int slot, const QString &text) const;
    void forgetReadColors() { m_asRead.clear(); }

private:
    struct ReadColor
    {
        QString text;
        KeypadColor keypad;
    };

    const KeystraEffectType m_type;
    QHash<int, ReadColor> m_asRead;
};
