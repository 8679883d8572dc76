#include "platform/CStateLock.h"

#include <cstdio>
#include <cstdlib>

namespace {

// How many state locks (counting re-entries) the thread holds.
thread_local int t_held = 0;

} // namespace

void CStateLock::lock()
{
    const std::thread::id me = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) != me) {
        std::unique_lock guard(m_mutex);
        const uint64_t ticket = m_nextTicket++;
        m_turn.wait(guard, [this, ticket] { return m_serving == ticket; });
        m_owner.store(me, std::memory_order_relaxed);
    }
    ++m_depth;
    ++t_held;
}

bool CStateLock::try_lock()
{
    const std::thread::id me = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) != me) {
        std::lock_guard guard(m_mutex);
        if (m_serving != m_nextTicket)
            return false;
        ++m_nextTicket;
        m_owner.store(me, std::memory_order_relaxed);
    }
    ++m_depth;
    ++t_held;
    return true;
}

void CStateLock::unlock()
{
    --t_held;
    if (--m_depth > 0)
        return;
    {
        std::lock_guard guard(m_mutex);
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        ++m_serving;
    }
    m_turn.notify_all();
}

bool CStateLock::HeldByThisThread()
{
    return t_held > 0;
}

void CStateLock::RefuseIfHeld(const char* what)
{
    if (t_held == 0)
        return;
    std::fprintf(stderr, "brindlark: %s while holding a session's state lock\n", what);
    std::abort();
}
