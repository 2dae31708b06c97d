/*
 * Folds the positions of several lights into one corner, x and y apart, so the two may come from
 * different lights.
 */
#include "LightPlacement.h"

#include "Light.h"

Geometry LightPlacement::getLastLightPosition(const QList<Light *> &lights, bool rightmost)
{
    Geometry corner;
    bool first = true;
    for (const Light *light : lights) {
        if (!light)
            continue;
        const Geometry g = light->geometry();
        // Seeding from the first non-null light keeps all-negative positions from losing to zero.
        if (first) {
            corner.x = g.x;
            corner.y = g.y;
            first = false;
        }
        if (rightmost ? g.x > corner.x : g.x < corner.x)
            corner.x = g.x;
        if (g.y > corner.y)
            corner.y = g.y;
    }
    return corner;
}
