#pragma once

#include <QtGlobal>

// One factor applied to every long fixed wait of the library (discovery
// windows, reboot waits, pauses between firmware steps). It is 1 in normal
// use; tests set it lower through the VEXA_TIME_SCALE environment variable,
// the "testing/time_scale" setting, or setFactor() (where 0 leaves every
// wait at its floor).
class TimeScale
{
public:
    static double factor();
    static void setFactor(double factor);

    // A wait of `ms` milliseconds scaled by the factor, never below `floorMs`.
    static int scaled(int ms, int floorMs = 1);

private:
    TimeScale() = delete;
};
