#include "platform/CUiDispatcher.h"

#include "platform/CStateLock.h"

#include <vector>

CUiDispatcher::CUiDispatcher() : m_uiThread(std::this_thread::get_id())
{
}

void CUiDispatcher::Call(const std::function<void()>& call)
{
    if (OnUiThread()) {
        call();
        return;
    }
    CStateLock::RefuseIfHeld("a blocking call to the UI thread");
    // The flag lives on this stack: the UI thread sets it under the mutex, and nothing of
    // the call is touched after that, so the caller may return as soon as it sees it.
    bool done = false;
    std::unique_lock lock(m_mutex);
    m_entries.push_back(Entry{call, &done, nullptr});
    m_callQueued.Set();
    m_queued.Set();
    m_callDone.wait(lock, [&done] { return done; });
}

void CUiDispatcher::Post(const void* owner, std::function<void()> call)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back(Entry{std::move(call), nullptr, owner});
    m_queued.Set();
}

void CUiDispatcher::CancelPosted(const void* owner)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [owner](const Entry& e) { return !e.done && e.owner == owner; });
    if (m_entries.empty())
        m_queued.Reset();
}

bool CUiDispatcher::RunQueued(bool callsOnly)
{
    std::vector<Entry> taken;
    {
        std::lock_guard lock(m_mutex);
        const auto keep = [callsOnly](const Entry& e) { return callsOnly && !e.done; };
        for (Entry& e : m_entries)
            if (!keep(e))
                taken.push_back(std::move(e));
        std::erase_if(m_entries, [&keep](const Entry& e) { return !keep(e); });
        m_callQueued.Reset();
        if (m_entries.empty())
            m_queued.Reset();
    }
    for (Entry& e : taken) {
        e.call();
        if (e.done) {
            {
                std::lock_guard lock(m_mutex);
                *e.done = true;
            }
            m_callDone.notify_all();
        }
    }
    return !taken.empty();
}

bool CUiDispatcher::Wait(CEvent& event, std::chrono::milliseconds timeout)
{
    if (!OnUiThread())
        return event.Wait(timeout);
    CStateLock::RefuseIfHeld("a wait on the UI thread");
    const CDeadline deadline(timeout);
    for (;;) {
        RunQueued(true);
        const int which = CEvent::WaitAny({&event, &m_callQueued}, deadline.Left());
        if (which == 0)
            return true;
        if (which < 0)
            return false;
    }
}

bool CUiDispatcher::RunPending(std::chrono::milliseconds timeout)
{
    m_queued.Wait(timeout);
    return RunQueued(false);
}
