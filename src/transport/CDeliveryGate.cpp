#include "transport/CDeliveryGate.h"

#include <algorithm>
#include <thread>

CDeliveryGate::CDeliveryGate(size_t turns) : m_free(std::max<size_t>(turns, 1))
{
}

CDeliveryGate& CDeliveryGate::Shared()
{
    static CDeliveryGate gate(std::thread::hardware_concurrency());
    return gate;
}

bool CDeliveryGate::InSlice(const Slice& slice, std::chrono::steady_clock::time_point now)
{
    return slice.running && now - slice.start < kSlice;
}

void CDeliveryGate::Enter(Slice& slice)
{
    std::unique_lock lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (m_free > 0 && (m_waiters.empty() || InSlice(slice, now))) {
        --m_free;
        if (!InSlice(slice, now))
            slice = {now, true};
        return;
    }
    if (m_free > 0) {
        // Left free in another connection's slice, while this one's is over: the longest
        // waiter goes first.
        --m_free;
        AdmitLongestWaiter();
    }
    Waiter me;
    m_waiters.push_back(&me);
    while (!me.turn && !TakeFreeTurn(me))
        me.admitted.wait_for(lock, kSlice);
    slice = {std::chrono::steady_clock::now(), true};
}

bool CDeliveryGate::TakeFreeTurn(Waiter& me)
{
    if (m_free == 0 || m_waiters.front() != &me)
        return false;
    --m_free;
    m_waiters.pop_front();
    return true;
}

// After the slice the turn passes straight to the longest waiter.
void CDeliveryGate::Leave(Slice& slice)
{
    std::lock_guard lock(m_mutex);
    if (m_waiters.empty() || InSlice(slice, std::chrono::steady_clock::now())) {
        ++m_free;
        return;
    }
    slice.running = false;
    AdmitLongestWaiter();
}

// Notified with the mutex held: the waiter cannot return from its wait (and end its Waiter)
// before the notification is done.
void CDeliveryGate::AdmitLongestWaiter()
{
    Waiter* next = m_waiters.front();
    m_waiters.pop_front();
    next->turn = true;
    next->admitted.notify_one();
}

size_t CDeliveryGate::Waiting()
{
    std::lock_guard lock(m_mutex);
    return m_waiters.size();
}
