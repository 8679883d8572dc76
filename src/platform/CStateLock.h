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
// as a rare hang. A view that only repaints takes it with try_lock and, while a connection
// holds it, shows what it copied last and tries again a moment later, so that the UI thread
// does not wait for a flooded session. The lock is recursive: a notification delivered on the UI thread while it
// applies settings may take it again. It is fair: threads get it in the order they asked for
// it, so that a connection that delivers block after block cannot keep the UI thread (or
// another thread) waiting for more than one block.
//
// Lives as long as its session; nothing waits on it but lock().

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CStateLock {
public:
    CStateLock() = default;
    CStateLock(const CStateLock&) = delete;
    CStateLock& operator=(const CStateLock&) = delete;

    void lock();
    // Takes the lock only when nobody holds it or waits for it.
    bool try_lock();
    void unlock();

    // Whether the calling thread holds any session's state lock.
    static bool HeldByThisThread();
    // Ends the program with a report naming `what` when the calling thread holds a state lock.
    static void RefuseIfHeld(const char* what);

private:
    std::mutex m_mutex;   // guards the tickets
    std::condition_variable m_turn;
    uint64_t m_nextTicket = 0;   // the ticket the next thread to ask gets
    uint64_t m_serving = 0;      // the ticket of the thread whose turn it is
    // The holder, read unguarded only to see whether the calling thread is the holder.
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;   // the holder's re-entries; the holder's only
};
