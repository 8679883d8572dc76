#pragma once
// The poll loop of one connection's I/O thread. The thread waits in poll() on the descriptor
// its connection needs at that moment (a socket, a name look-up, none) together with the
// loop's control descriptor (an eventfd), and handles what poll() reports itself, at once:
// nothing is posted and decoded again. Other threads reach the waiting thread only through
// the control descriptor:
//   Wake     bytes wait in the receive ring: the current or next Wait returns Woken;
//   Rewatch  what the thread should watch has changed (output was queued): Wait returns
//            Rewatch, and the thread polls again with the events it now wants;
//   Stop     final: the current Wait and every later one return Stopped.
// A wake-up is never lost: one that comes while the thread waits with WaitReady (which only
// the descriptor, a stop or the time limit end) is kept for the next Wait.
//
// Before it blocks, a wait calls the owner's pause hook (on the loop's thread), which returns
// how long the thread may sleep before the hook is due again: work put off while input kept
// coming is done at the latest then.
//
// Threads: Wait and WaitReady run on the loop's thread only, one wait at a time; Wake,
// Rewatch, Stop and Stopped on any thread. The loop belongs to the transport that owns the
// I/O thread and outlives it.

#include "platform/CEvent.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

class CPollLoop {
public:
    // What ended a wait.
    enum class Wakeup {
        Ready,     // the descriptor reported events
        Woken,     // Wake was called
        Rewatch,   // Rewatch was called
        Stopped,   // Stop was called, now or before
        TimedOut,  // the time limit passed
    };
    struct Result {
        Wakeup wakeup;
        short events = 0;   // what the descriptor reported (POLLIN, POLLOUT, POLLHUP, ...), when Ready
    };
    // Wait for no descriptor: only the control descriptor and the time limit end the wait.
    static constexpr int kNoDescriptor = -1;

    using PauseHook = std::function<std::chrono::milliseconds()>;
    explicit CPollLoop(PauseHook beforeBlocking = {}) : m_beforeBlocking(std::move(beforeBlocking)) {}

    void Wake();
    void Rewatch();
    void Stop();
    bool Stopped() const { return m_stopped.load(); }

    // Waits until `fd` reports one of `events` (or an error or its end), Wake, Rewatch, Stop,
    // or `deadline`. A stop comes first, then a wake-up, then the descriptor.
    Result Wait(int fd, short events, const CDeadline& deadline);
    // Waits until `fd` reports one of `events`, Stop, or `deadline`; wake-ups stay pending.
    Result WaitReady(int fd, short events, const CDeadline& deadline);

private:
    enum class Wakes { End, Keep };

    Result Poll(int fd, short events, const CDeadline& deadline, Wakes wakes);
    // Takes a wake-up that has come, when `wakes` lets it end the wait.
    bool TakeWake(Wakes wakes);

    const PauseHook m_beforeBlocking;
    CEvent m_control{CEvent::Mode::Manual};   // set by every Wake, Rewatch and Stop
    std::atomic<bool> m_woken{false};
    std::atomic<bool> m_stopped{false};
};
