#pragma once

#include <functional>

class Lumaset;

// The desktop program's start-up, event loop and shut-down, shared by the
// program's entry point and by drivers that run the same program under a
// script. `afterShow` runs once the main window is shown, before the event
// loop starts.
class LumasetProgram
{
public:
    using WindowHook = std::function<void(Lumaset &window)>;

    static int run(int argc, char *argv[], const WindowHook &afterShow = {});
};
