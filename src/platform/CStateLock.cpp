#include "platform/CStateLock.h"

#include <cstdio>
#include <cstdlib>

namespace {

// How many state locks (counting re-entries) the thread holds.
thread_local int t_held = 0;

} // namespace

void CStateLock::lock()
{
    m_mutex.lock();
    ++t_held;
}

bool CStateLock::try_lock()
{
    if (!m_mutex.try_lock())
        return false;
    ++t_held;
    return true;
}

void CStateLock::unlock()
{
    --t_held;
    m_mutex.unlock();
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
