#pragma once

#include "ColorUtils.h"

#include <QMetaType>

namespace ZQColorPickerLib {

// One fixture as the N-channel pages see it: only its colour profile.
struct FixtureData
{
    ColorUtils::TintlockProfileID profileId = ColorUtils::ProfileGenericRGB;
};

} // namespace ZQColorPickerLib

Q_DECLARE_METATYPE(ZQColorPickerLib::FixtureData)
