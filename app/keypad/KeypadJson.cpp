/*
 * Reads JSON values with fixed fallbacks and converts hue between keypad units and degrees in
 * integer arithmetic.
 */
#include "KeypadJson.h"

#include <cmath>
#include <limits>

int KeypadJson::toInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // Checked before the cast, since converting an out-of-range double to int is undefined; 2.5
    // and 3000000000 both give 0.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(std::numeric_limits<qint32>::min())
        || d > double(std::numeric_limits<qint32>::max()))
        return 0;
    return static_cast<int>(d);
}

bool KeypadJson::toBool(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

QString KeypadJson::toText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

int KeypadJson::clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

int KeypadJson::hueUnitsToDegrees(int units)
{
    // 15/64 is 360/1536 reduced. The division drops the fraction: 100 units give 1500 / 64 = 23
    // degrees, and 23 degrees give back 98 units.
    const int degrees = clamp(units, 0, 1536) * 15 / 64;
    return degrees % 360;
}

int KeypadJson::degreesToHueUnits(int degrees)
{
    if (degrees < 0)
        return 0;
    return clamp(static_cast<int>(static_cast<long long>(degrees) * 64 / 15), 0, 1536);
}
