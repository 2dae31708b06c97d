#pragma once

class Light;

// The number of DMX channels a fixture covers on its port. A primary light
// with separately addressed cells spans its physical pixels per cell times
// its own channel count; every other light spans its own channel count.
class LightChannelSpan
{
public:
    // 0 for a null light.
    static int channelCount(const Light *light);
    // The span factor of a primary light: "Physical Pixel Count" (1 when
    // absent) divided by "Pixel Cell Count"; 1 when the cell count is below 1
    // or the light is no primary light with a cell count. Never below 1.
    static int spanFactor(const Light *light);
};
