#pragma once
// The one way other threads reach the user-interface thread, and the one way the UI thread
// waits. An I/O, script or transfer thread that needs the UI (a view notification, a message
// box) calls Call, which runs the function on the UI thread and blocks until it has run.
// Because those threads block, the UI thread must never wait for one of them without
// serving such calls: every wait on the UI thread goes through Wait, which runs queued calls
// while it waits. Stopping a connection from the UI thread while its I/O thread is blocked in
// a call therefore cannot deadlock. Neither a Call nor a UI-thread Wait may be made while
// holding a session's state lock (CStateLock): the thread that would have to run it or end
// may be waiting for that lock. Both refuse, ending the program with a report.
//
// The UI thread is the thread that creates the dispatcher. Its main loop runs RunPending
// (the command-line front end and the tests) or watches Handle() from another event loop.
// The dispatcher outlives every thread that calls it. A blocked Call ends when the UI thread
// has run it; the functions must not throw.

#include "platform/CEvent.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CUiDispatcher {
public:
    CUiDispatcher();
    CUiDispatcher(const CUiDispatcher&) = delete;
    CUiDispatcher& operator=(const CUiDispatcher&) = delete;

    bool OnUiThread() const { return std::this_thread::get_id() == m_uiThread; }

    // Runs `call` on the UI thread and returns when it has run; on the UI thread, at once.
    void Call(const std::function<void()>& call);

    // Queues `call` for the UI thread's main loop (RunPending), also from the UI thread
    // itself. `owner` names what the call belongs to, for CancelPosted.
    void Post(const void* owner, std::function<void()> call);
    // Drops the queued posted calls of `owner`, which is going away.
    void CancelPosted(const void* owner);

    // Waits until `event` is set or `timeout` has passed (false). On the UI thread, calls
    // from other threads run meanwhile; posted calls wait for the main loop, so that nothing
    // that belongs to the waiting caller goes away under it.
    bool Wait(CEvent& event, std::chrono::milliseconds timeout = kWaitForever);

    // The main loop's step: waits up to `timeout` for something to run, then runs every
    // queued call and posted call in order. Returns whether anything ran. UI thread only.
    bool RunPending(std::chrono::milliseconds timeout);

    // Readable while the main loop has something to run, for another event loop's poll.
    int Handle() const { return m_queued.Handle(); }

private:
    struct Entry {
        std::function<void()> call;
        bool* done;          // the blocked caller's flag, under m_mutex; null for a posted call
        const void* owner;   // posted calls only
    };

    // Runs the queued entries; only the blocking calls when `callsOnly`.
    bool RunQueued(bool callsOnly);

    const std::thread::id m_uiThread;
    std::mutex m_mutex;   // guards m_entries and the done flags, keeps the events in step
    std::deque<Entry> m_entries;
    std::condition_variable m_callDone;   // a call's done flag was set
    CEvent m_callQueued{CEvent::Mode::Manual};   // set while a blocking call is queued
    CEvent m_queued{CEvent::Mode::Manual};       // set while anything is queued
};
