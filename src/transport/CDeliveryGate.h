#pragma once
// Lets a bounded number of connections' I/O threads hand blocks to their terminals at once:
// as many as the machine has processors. Under a flood on many sessions the threads then take
// turns instead of all running at once, and the UI thread competes with a few busy threads
// for a processor rather than with every flooded session's.
//
// A connection keeps its place for a slice of kSlice: within it, it takes a free turn again
// at once, block after block, without a thread switch per block. Once its slice is over it
// hands the turn to the longest waiter, so that every flooded session gets its slice in
// order. A turn left free in a slice (its connection found nothing more to deliver) is taken
// by the longest waiter within kSlice.
//
// Threads: any I/O thread, around the delivery of one block; it then takes only its own
// session's state lock (never held while waiting for the gate), so a turn always ends. Each
// connection's Slice belongs to its I/O thread. The shared gate lives for the whole program;
// nothing waits on it but Enter.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

class CDeliveryGate {
public:
    static constexpr std::chrono::milliseconds kSlice{5};

    // When a connection's current slice began; a default Slice has none.
    struct Slice {
        std::chrono::steady_clock::time_point start{};
        bool running = false;
    };

    explicit CDeliveryGate(size_t turns);
    CDeliveryGate(const CDeliveryGate&) = delete;
    CDeliveryGate& operator=(const CDeliveryGate&) = delete;

    // The gate of every connection of the program.
    static CDeliveryGate& Shared();

    // Waits for a turn: at once while one is free and nobody waits, or within the slice.
    void Enter(Slice& slice);
    // Ends the caller's turn; after its slice, the longest waiter gets it.
    void Leave(Slice& slice);
    // How many threads wait for a turn now.
    size_t Waiting();

    // One turn for the scope.
    class Turn {
    public:
        Turn(CDeliveryGate& gate, Slice& slice) : m_gate(gate), m_slice(slice) { m_gate.Enter(m_slice); }
        ~Turn() { m_gate.Leave(m_slice); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        CDeliveryGate& m_gate;
        Slice& m_slice;
    };

private:
    struct Waiter {
        std::condition_variable admitted;
        bool turn = false;
    };

    static bool InSlice(const Slice& slice, std::chrono::steady_clock::time_point now);
    // Takes the turn of the longest waiter, `me`, that a connection in its slice left free.
    bool TakeFreeTurn(Waiter& me);
    // Gives a turn to the longest waiter; m_mutex held, somebody waits.
    void AdmitLongestWaiter();

    std::mutex m_mutex;   // guards the rest
    size_t m_free;
    std::deque<Waiter*> m_waiters;   // oldest first; each lives until its Enter returns
};
