/*
 * Serves waiting threads by ticket number, while the owner's repeated locks only raise m_depth;
 * each lock() needs one unlock() from the same thread.
 */
#include "FairRecursiveMutex.h"

void FairRecursiveMutex::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (m_depth > 0 && m_owner == self) {
        ++m_depth;
        return;
    }
    const unsigned long ticket = m_nextTicket++;
    m_turn.wait(guard, [&] { return m_serving == ticket; });
    m_owner = self;
    m_depth = 1;
}

void FairRecursiveMutex::unlock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (--m_depth > 0)
        return;
    m_owner = std::thread::id();
    ++m_serving;
    // Wakes all waiters, since only the one whose ticket is now served may go on.
    m_turn.notify_all();
}
