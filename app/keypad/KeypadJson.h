#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// How keypad JSON values are read: a number that is not a whole 32-bit value
// (or no number at all) reads as 0, a non-boolean as false, a non-string as
// empty text.
class KeypadJson
{
public:
    static int toInt(const QJsonValue &value);
    static bool toBool(const QJsonValue &value);
    static QString toText(const QJsonValue &value);
    static int clamp(int value, int low, int high);

    // Keypad hue units (a circle is 1536) to whole degrees and back. 1536
    // is a full circle and reads as 0 degrees.
    static int hueUnitsToDegrees(int units);
    static int degreesToHueUnits(int degrees);

private:
    KeypadJson() = delete;
};
