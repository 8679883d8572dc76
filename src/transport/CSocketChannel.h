#pragma once
// One TCP connection served by the thread of a poll loop (a connection's I/O thread), which
// makes blocking calls of it: Connect and Receive wait in the loop, so that the loop's Stop
// ends any wait and its Wake makes Receive return Woken. What the socket does not take at
// once is queued in a backlog, which the loop's thread flushes whenever the socket can take
// more (at every Receive, and while it waits there: it then watches the socket for room).
// Reads go through CSocketReads: gathered under a flood unless turned off, acknowledged at once,
// and a read that drained the socket is followed by a wait rather than by another read.
//
// The backlog is bounded, so that a host that never reads cannot make it grow without end.
// Sends from the loop's thread never wait (that thread is the one that empties the backlog):
// SendWithin refuses bytes that would take the backlog beyond a limit the caller names. Sends
// from other threads use SendWaiting, which keeps the backlog within kBacklogLimit by waiting
// for room, and gives up when the host has taken nothing for a while.
//
// Threads: SendBytes, SendWithin, SendWaiting, Flush, Abort and BacklogPeak run on any
// thread; everything else on the loop's thread. The send mutex serialises the sends, Flush and the closing of
// the socket, so that bytes leave in the order in which they were taken; a send that queues
// the first bytes of a backlog asks the loop to watch for room (Rewatch). An abort is final:
// once Abort was called, Connect and Receive fail at once, and so does a SendWaiting that
// waits.

#include "platform/CEvent.h"
#include "transport/CNameLookup.h"
#include "transport/CPollLoop.h"
#include "transport/CSocketReads.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CSocketChannel {
public:
    static constexpr size_t kFlushBlock = 4096;
    // The backlog that SendWaiting keeps to.
    static constexpr size_t kBacklogLimit = 64 * 1024;
    // The backlog beyond which the loop thread's own output is refused: only a host that
    // reads nothing gets there.
    static constexpr size_t kBacklogHardLimit = 1024 * 1024;

    // What ended a Receive: bytes (at least one), a wake-up, or the end of the connection
    // (the peer closed, an error, an abort).
    struct ReceiveResult {
        enum class Kind { Received, Woken, Ended };
        Kind kind;
        size_t count = 0;   // the bytes received, when Received
    };

    enum class SendResult {
        Sent,      // every byte was sent or queued
        Refused,   // the backlog had no room (SendWaiting: the host took nothing for too long)
        Failed,    // a send error, no connection, or an abort
    };
    // Waits until `room` is set or `timeout` has passed, in the manner of the calling thread.
    using RoomWait = std::function<void(CEvent& room, std::chrono::milliseconds timeout)>;

    // `loop` is the poll loop of the thread that will serve the channel; it outlives it.
    explicit CSocketChannel(CPollLoop& loop);
    ~CSocketChannel();
    CSocketChannel(const CSocketChannel&) = delete;
    CSocketChannel& operator=(const CSocketChannel&) = delete;

    // Connects to `host` (a name, or a numeric IPv4 or IPv6 address) and TCP `port`, trying
    // each address the name has in turn, within `timeout` for the look-up and every attempt
    // together (kWaitForever: the system's own limits). False, with the socket closed, when
    // the name does not resolve (LastError EINVAL), every address failed (the error of the
    // last), the time ran out (ETIMEDOUT) or the loop was stopped (ECANCELED).
    bool Connect(const std::string& host, int port, std::chrono::milliseconds timeout);
    // Up to `size` bytes into `buffer`, waiting for them as long as it takes.
    ReceiveResult Receive(uint8_t* buffer, size_t size);
    // Whether a flood's reads are gathered (see CSocketReads); before Connect.
    void SetGathering(bool on) { m_reads.SetGathering(on); }
    // Whether each send leaves at once instead of waiting while an earlier one is not yet
    // acknowledged (TCP_NODELAY), for a protocol whose every send is a whole message that
    // the host acts on; before Connect.
    void SetNoDelay(bool on) { m_noDelay = on; }
    // Sends, or queues what the socket does not take, without a bound; false on a send error
    // or without a connection.
    bool SendBytes(const uint8_t* bytes, size_t n);
    // Never waits: sends or queues all `n` bytes, unless the backlog would then hold more than
    // `limit` bytes, in which case it takes none (Refused).
    SendResult SendWithin(const uint8_t* bytes, size_t n, size_t limit);
    // Sends or queues the `n` bytes in order, taking them only while the backlog holds less
    // than kBacklogLimit; while it is full, waits for room with `wait` in short slices and
    // flushes between them. Refused when nothing has left the backlog for `stallLimit` (the
    // bytes up to there were taken); Failed on a send error, without a connection, or on an
    // abort. Not for the loop's thread, which is the one that empties the backlog.
    SendResult SendWaiting(const uint8_t* bytes, size_t n, const RoomWait& wait, std::chrono::milliseconds stallLimit);
    // Sends what the backlog holds, as far as the socket takes it.
    void Flush();
    void Close();
    // Stops the loop for good and ends the waits of senders.
    void Abort();
    // Called, with the send mutex held, whenever a send leaves no backlog; it must only post.
    void SetDrainedCallback(std::function<void()> drained);

    // The error number of the last failure of Connect.
    int LastError() const { return m_lastError; }
    // The most bytes the backlog has held.
    size_t BacklogPeak() const;

private:
    enum class State {
        Closed,       // no socket
        Connecting,   // a socket whose connect is under way
        Connected,
    };
    enum class Attempt { Connected, Failed, GaveUp };

    bool Resolve(const std::string& host, int port, const CDeadline& deadline, std::vector<SocketAddress>& addresses);
    Attempt ConnectTo(const SocketAddress& address, const CDeadline& deadline);
    bool OpenSocket(int family);
    void SetState(State state);
    // The bytes the socket has now; none when it has none yet (it would block).
    std::optional<ReceiveResult> Read(uint8_t* buffer, size_t size);
    short WatchedEvents();
    int SocketError() const;
    // The parts of a send, with the send mutex held.
    bool HasBacklog() const { return m_backlogStart < m_backlog.size(); }
    size_t Held() const { return m_backlog.size() - m_backlogStart; }
    std::optional<size_t> Take(const uint8_t* bytes, size_t n, size_t room);
    std::optional<size_t> SendAtOnce(const uint8_t* bytes, size_t n);
    void QueueBacklog(const uint8_t* bytes, size_t n);
    void DropSent(size_t n);
    void UpdateRoom();
    void Drained();

    CPollLoop& m_loop;
    int m_lastError = 0;   // loop thread
    CSocketReads m_reads;   // loop thread
    bool m_noDelay = false;
    // The socket and its state: written by the loop's thread with the send mutex held; the
    // socket is -1 while the state is Closed.
    int m_socket = -1;
    State m_state = State::Closed;
    // Guards the backlog and its counts, the drained callback and the closing of the socket.
    mutable std::mutex m_sendMutex;
    std::vector<uint8_t> m_backlog;
    size_t m_backlogStart = 0;   // bytes of m_backlog already sent
    size_t m_backlogPeak = 0;
    uint64_t m_sentTotal = 0;    // bytes the socket has taken: progress for a waiting sender
    // Set while the backlog is below kBacklogLimit, and once the channel has ended.
    CEvent m_room{CEvent::Mode::Manual, true};
    bool m_roomOpen = true;   // what m_room shows
    std::function<void()> m_drained;
};
