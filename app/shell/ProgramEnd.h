#pragma once

// The end of the threads that the program's singletons run: device jobs,
// light output, the keypad's state machine and HTTP client, and the socket
// threads of the network manager. Runs when the application object is
// destroyed, after the main window has gone.
class ProgramEnd
{
public:
    // Longest wait for a device job to give up after its cancel.
    static constexpr int TaskEndWaitMs = 1000;

    // Registers endThreads() with the application object; once per process.
    static void install();
    // GUI thread. The network manager is released only when every job that
    // could still send through it has ended.
    static void endThreads();
};
