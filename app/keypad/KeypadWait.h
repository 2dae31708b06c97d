#pragma once

#include <functional>

// Waits that keep the event loop running: queued keypad requests leave and
// replies are handled meanwhile. The time goes through the time-scale
// setting.
class KeypadWait
{
public:
    // Processes events for ms (scaled).
    static void processEventsFor(int ms);
    // Processes events until done() is true or ms (scaled) have passed;
    // returns done() at the end.
    static bool processEventsUntil(int ms, const std::function<bool()> &done);

private:
    KeypadWait() = delete;
};
