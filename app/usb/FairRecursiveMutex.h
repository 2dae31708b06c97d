#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// A recursive lock granted in the order it was asked for, so a thread that
// runs exchange after exchange cannot starve another one (DMX frames beside
// a long fixture read).
class FairRecursiveMutex
{
public:
    void lock();
    void unlock();

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    unsigned long m_nextTicket = 0;
    unsigned long m_serving = 0;
    std::thread::id m_owner;
    int m_depth = 0;
};
