#pragma once
// A wake-up for the waiters of a condition that one thread changes very often (with every
// block a flood brings) and others wait for only now and then. A waiter registers (Waiting)
// before it looks at the condition and stays registered until it no longer waits; Notify,
// called after each change of the condition, sets the auto-reset event only while someone
// is registered, so that the changing thread makes no system call for nobody.
//
// No wake-up is lost: the waiter registers before it reads the condition, and the changer
// changes it before it looks for waiters (each with a sequentially consistent access, or
// with the condition under a mutex both take), so either the waiter sees the change or
// Notify sees the waiter. A set that no waiter took stays for the next one, which then
// finds its condition unchanged and waits again.
//
// Threads: any.

#include "platform/CEvent.h"

#include <atomic>

class CWaitedEvent {
public:
    // Registers a waiter for its lifetime.
    class Waiting {
    public:
        explicit Waiting(CWaitedEvent& event);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        CWaitedEvent& m_event;
    };

    // The condition changed: the event is set when someone waits.
    void Notify();
    // What a registered waiter waits for.
    CEvent& Event() { return m_event; }

private:
    CEvent m_event{CEvent::Mode::Auto};
    std::atomic<int> m_waiters{0};
};
