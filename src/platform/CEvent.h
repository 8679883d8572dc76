#pragma once
// An event in the manner of the threads of this program: set or not set, woken waiters, and
// either manual reset (stays set until reset, wakes every waiter) or auto reset (a wait that
// succeeds clears it, so one set wakes one waiter). Built on an eventfd, so that a thread can
// also wait for it with poll() together with sockets and message queues.
//
// A manual-reset event also keeps its state in memory, changed together with the eventfd
// under a mutex, so that IsSet (asked for every block a connection delivers) needs no system
// call.

#include "platform/CDeadline.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <mutex>

class CEvent {
public:
    enum class Mode { Manual, Auto };
    // Throws std::system_error, as a thread that cannot be started does, when the system has
    // no descriptor for it.
    explicit CEvent(Mode mode, bool initiallySet = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    // Whether the event is set, without consuming an auto-reset event.
    bool IsSet() const;

    // True when the event was set within `timeout`; false when the time ran out.
    bool Wait(std::chrono::milliseconds timeout = kWaitForever);

    // Waits until one of `events` is set and returns its position, the first in the list
    // when several are set; -1 when the time ran out. Consumes only the event it returns.
    static int WaitAny(std::initializer_list<CEvent*> events, std::chrono::milliseconds timeout = kWaitForever);

    // The descriptor that is readable while the event is set, for poll().
    int Handle() const { return m_fd; }

private:
    // Takes the event when it is set: always succeeds for a set manual-reset event; for an
    // auto-reset event, fails when another waiter took it first.
    bool TryTake();

    void ChangeState(bool set);
    // Whether the eventfd is readable (asked of the kernel).
    bool Readable() const;

    const int m_fd;
    const Mode m_mode;
    // Manual reset: the state, and the mutex that changes it together with the eventfd. Set
    // does not touch the event after unlocking it, and the destructor takes the mutex first,
    // so a waiter woken by Set may destroy the event at once.
    std::mutex m_stateMutex;
    std::atomic<bool> m_set{false};
    // Counts sets: the release in Set and the acquire of a successful wait carry the setter's
    // writes to the waiter (a kernel wake-up is no synchronisation in the C++ memory model).
    std::atomic<uint64_t> m_sets{0};
};
