#pragma once
// How the thread that serves a TCP socket reads it, so that a flood costs few wake-ups and a
// host that waits for an answer never waits for a delayed acknowledgement.
//
// - Gathering: under a flood the thread reads in large blocks rather than waking for every
//   segment. After a read of at least kFloodRead bytes the socket reports input only once
//   half a buffer has come (SO_RCVLOWAT); the caller's wait for it lasts kGatherWait at most,
//   after which it reads whatever came. A smaller read, or such a wait that brings nothing
//   (NothingCame), ends the gathering, so typed echo and other small output are never held.
//   Gathering saves processor time, which many flooded sessions need; a connection that
//   wants every byte as soon as it comes turns it off (SetGathering).
// - Quick acknowledgement: every read is acknowledged at once (TCP_QUICKACK, which the kernel
//   turns off again by itself, hence after each read). A host's TCP holds a small write while
//   an earlier one is unacknowledged; with the usual delayed acknowledgement, a host program
//   that writes a request in pieces and then waits for the answer (a file transfer's every
//   turn) would stall about 40 ms each time.
// - Waiting first: a read that brought fewer bytes than asked for took all the socket had, so
//   the next one would almost always find nothing; the caller then waits for input before it
//   reads again (Drained, Waited). A flood then costs a wait and a read per block, without a
//   read that finds nothing in between.
//
// On a socket that is not TCP the options do nothing and reads are plain.
//
// Threads: one, the socket's reader.

#include "platform/CDeadline.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

class CSocketReads {
public:
    static constexpr size_t kFloodRead = 4096;
    static constexpr std::chrono::milliseconds kGatherWait{1};

    // Reads `socket` from now on, with nothing gathered.
    void Attach(int socket);
    // Whether floods are gathered (they are unless turned off); before the first Read.
    void SetGathering(bool on) { m_gatherFloods = on; }
    // Up to `size` bytes: the count, 0 at the end of the stream, or -1 with errno (EAGAIN or
    // EWOULDBLOCK: nothing yet). An interrupted call is repeated.
    ssize_t Read(uint8_t* buffer, size_t size);
    // How long the caller's next wait for input may last: kGatherWait while the socket's
    // low-water mark is raised, else kWaitForever.
    std::chrono::milliseconds WaitLimit() const { return m_gathering ? kGatherWait : kWaitForever; }
    // A wait for input brought nothing: a flood being gathered is over.
    void NothingCame();
    // Whether the last read took all the socket had (fewer bytes than asked for, or none) and
    // no wait for input has ended since.
    bool Drained() const { return m_drained; }
    // A wait for input ended, for whatever reason: the next read may find some.
    void Waited() { m_drained = false; }

private:
    void Gather(bool on, size_t size);

    int m_socket = -1;
    bool m_gatherFloods = true;
    bool m_gathering = false;
    bool m_drained = false;
};
