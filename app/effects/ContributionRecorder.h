#pragma once

class Effect;
class Light;
class QColor;
class ZQColor;

// Sees each colour an effect hands a light during one frame. A frame walk
// takes one as an optional argument and passes it down to nested effects;
// the engine's frames pass none.
class ContributionRecorder
{
public:
    virtual ~ContributionRecorder() = default;
    virtual void contributed(const Effect &effect, Light *light, const ZQColor &color, const QColor &screen,
                             int priority) = 0;
};
