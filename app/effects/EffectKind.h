#pragma once

// The effect kinds by type id: the id each kind's getTypeId returns and the
// factory's table is keyed by.
enum class EffectKind : int {
    FixedColor = 0,
    ChasingRainbow = 1,
    CrossFade = 2,
    CustomRainbow = 3,
    FixedWhite = 4,
    Animation = 5,
    ImageScroll = 6,
    Meta = 7,
    RandomColor = 8,
    Sparkle = 9,
    SparkleGroup = 10,
    Streak = 11,
    Sweep = 12,
    WhiteCrossFade = 13,
    XYBurst = 14,
    XYSpiral = 15,
    Text = 16,
    Selection = 17
};

constexpr int typeId(EffectKind kind)
{
    return static_cast<int>(kind);
}
