#pragma once
// The lock of one session's shared state: its terminal, screen buffer and settings. Every
// thread that reads or changes that state while another thread may do the same holds it:
// the connection's I/O thread for each block it delivers and while its protocol reads or
// follows the settings; the UI thread while it copies what a frame paints, applies settings,
// encodes a key or reads the screen for a command or a script.
//
// It is held for short, self-contained work only. A thread that holds it never waits for the
// UI thread (CUiDispatcher::Call), and the UI thread never waits for another thread
// (CUiDispatcher::Wait) or runs a dialog while holding it: either could deadlock with a
// thread that blocks on the lock. Those places call RefuseIfHeld, which ends the program
// with a report, so that a broken rule shows in the first test that reaches it instead of
// as a rare hang. The lock is recursive: a notification delivered on the UI thread while it
// applies settings may take it again.
//
// Lives as long as its session; nothing waits on it but lock().

#include <mutex>

class CStateLock {
public:
    CStateLock() = default;
    CStateLock(const CStateLock&) = delete;
    CStateLock& operator=(const CStateLock&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    // Whether the calling thread holds any session's state lock.
    static bool HeldByThisThread();
    // Ends the program with a report naming `what` when the calling thread holds a state lock.
    static void RefuseIfHeld(const char* what);

private:
    std::recursive_mutex m_mutex;
};
