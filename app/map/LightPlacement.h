#pragma once

#include "Geometry.h"

#include <QList>

class Light;

// Where new lights go on the map: the corner of a set of lights from which
// the next position is counted.
class LightPlacement
{
public:
    // x and y start at the first light's position; x becomes the smallest x
    // (the largest with `rightmost`) and y the largest y. The default
    // geometry for no lights.
    static Geometry getLastLightPosition(const QList<Light *> &lights, bool rightmost);
};
