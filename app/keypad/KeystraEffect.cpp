/*
 * Converts button colours between the keypad's numbers and a text form, and remembers what was
 * read so that an unedited colour goes back without rounding loss. Reading through
 * readKeypadColor() stores the keypad values under a slot. keypadColorAt() returns them while the
 * text still matches and otherwise converts the text afresh.
 */
#include "KeystraEffect.h"

#include "ColorUtils.h"
#include "KeypadJson.h"
#include "SystemConfiguration.h"
#include "ZQColor.h"

#include <cstring>

KeystraEffect::KeystraEffect(QObject *parent, KeystraEffectType type)
    : QObject(parent)
    , m_type(type)
{
}

QString KeystraEffect::colorFromKeypad(const KeypadColor &color)
{
    const ZQColor base =
        ZQColor::fromHsv8(KeypadJson::hueUnitsToDegrees(color.hue), KeypadJson::clamp(color.saturation, 0, 255),
                          KeypadJson::clamp(color.intensity, 0, 255), 255, ColorUtils::TintlockProfileID(0));
    // A zero in either coordinate leaves the colour to hue, saturation and intensity alone.
    if (color.x == 0 || color.y == 0)
        return base.aName();
    double yxy[3] = {0.0, 0.0, 0.0};
    ColorUtils::convertZQColorToYxy(base, yxy);
    // x and y replace only the chromaticity; the luminance still comes from the HSV colour, so
    // intensity keeps its effect. An x of 3127 becomes 0.3127.
    const ColorUtils::TintlockProfileID profile = SystemConfiguration::Instance()->fixtureClass();
    return ZQColor::fromxyY(double(color.x) / 10000.0, double(color.y) / 10000.0, yxy[0], profile).aName();
}

KeystraEffect::KeypadColor KeystraEffect::colorToKeypad(const QString &text)
{
    ZQColor c(text);
    KeypadColor out;
    int h = 0;
    int s = 0;
    int v = 0;
    if (c.spec() == ZQColor::Yxy) {
        out.x = static_cast<int>(c.getx() * 10000.0);
        out.y = static_cast<int>(c.gety() * 10000.0);
        const ColorUtils::TintlockProfileID profile = SystemConfiguration::Instance()->fixtureClass();
        c.setTintlockProfileId(profile);
        c.setTintlockEnabled(
            ColorUtils::defaultTintLockEnabled(profile, ColorUtils::defaultIOModeIDForTintlockProfileID(profile)));
        // Hue, saturation and value of a Yxy colour come from its first three DMX channels, read
        // as red, green and blue. The buffer is zeroed so that a channel the conversion leaves
        // alone reads as 0.
        unsigned char dmx[2 * ZQColor::MaxChannels];
        std::memset(dmx, 0, sizeof dmx);
        ColorUtils::convertZQColorToDMX(c, dmx, 1, 1);
        ZQColor rgb = ZQColor::fromRgb8(dmx[0], dmx[1], dmx[2], 255, ColorUtils::TintlockProfileID(0));
        h = rgb.hue8();
        s = rgb.saturation8();
        v = rgb.value8();
    } else {
        h = c.hue8();
        s = c.saturation8();
        v = c.value8();
    }
    out.hue = KeypadJson::degreesToHueUnits(h);
    out.saturation = KeypadJson::clamp(s, 0, 255);
    out.intensity = KeypadJson::clamp(v, 0, 255);
    return out;
}

QString KeystraEffect::readKeypadColor(int slot, const KeypadColor &color)
{
    const QString text = colorFromKeypad(color);
    m_asRead.insert(slot, ReadColor{text, color});
    return text;
}

KeystraEffect::KeypadColor KeystraEffect::keypadColorAt(int slot, const QString &text) const
{
    const auto read = m_asRead.constFind(slot);
    // Hue 100 would come back as 98 through whole degrees; with matching text it stays 100. Values
    // are stored unclamped, so the ranges are applied here, while x and y go out as stored.
    if (read != m_asRead.cend() && read->text == text) {
        KeypadColor keypad = read->keypad;
        keypad.hue = KeypadJson::clamp(keypad.hue, 0, 1536);
        keypad.saturation = KeypadJson::clamp(keypad.saturation, 0, 255);
        keypad.intensity = KeypadJson::clamp(keypad.intensity, 0, 255);
        return keypad;
    }
    return colorToKeypad(text);
}
