/*
 * Holds a profile id and a tintlock flag that are equal only when both match; a default one has id
 * -1 and the flag off.
 */
#pragma once

#include "ColorUtils.h"

// A light's colour profile as groups count it.
struct LightProfile
{
    ColorUtils::TintlockProfileID profileId = static_cast<ColorUtils::TintlockProfileID>(-1);
    bool tintlockEnabled = false;

    bool operator==(const LightProfile &other) const
    {
        return profileId == other.profileId && tintlockEnabled == other.tintlockEnabled;
    }
    bool operator!=(const LightProfile &other) const { return !(*this == other); }
};
