#pragma once
// One TCP connection served by its owner thread (a connection's I/O thread), which makes
// blocking calls of it: Connect and Receive wait for the socket and for the owner's
// messages together, so that TM_ABORT ends any wait and TM_WAKE makes Receive return
// kWoken. What the socket does not take at once is queued in a backlog, which the owner
// flushes whenever the socket can take more (at every Receive, and while it waits there).
//
// The backlog is bounded, so that a host that never reads cannot make it grow without end.
// Sends from the owner never wait (the owner is the one that empties the backlog): SendWithin
// refuses bytes that would take the backlog beyond a limit the caller names. Sends from other
// threads use SendWaiting, which keeps the backlog within kBacklogLimit by waiting for room,
// and gives up when the host has taken nothing for a while.
//
// Threads: SendBytes, SendWithin, SendWaiting, Flush, PostAbort and PostWake run on any
// thread; everything else on the owner thread. The send mutex serialises the sends, Flush
// and the closing of the socket, so that bytes leave in the order in which they were taken.
// An abort is final: once PostAbort was called, Connect and Receive fail at once, and so
// does a SendWaiting that waits.

#include "platform/CEvent.h"
#include "platform/CThreadMessageQueue.h"
#include "transport/CNameLookup.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CSocketChannel {
public:
    // What Receive returns when TM_WAKE ended its wait.
    static constexpr int kWoken = -222;
    static constexpr size_t kFlushBlock = 4096;
    // The backlog that SendWaiting keeps to.
    static constexpr size_t kBacklogLimit = 64 * 1024;
    // The backlog beyond which the owner's own output is refused: only a host that reads
    // nothing gets there.
    static constexpr size_t kBacklogHardLimit = 1024 * 1024;

    enum class SendResult {
        Sent,      // every byte was sent or queued
        Refused,   // the backlog had no room (SendWaiting: the host took nothing for too long)
        Failed,    // a send error, a closed socket, or an abort
    };
    // Waits until `room` is set or `timeout` has passed, in the manner of the calling thread.
    using RoomWait = std::function<void(CEvent& room, std::chrono::milliseconds timeout)>;

    // `owner` is the message queue of the thread that will own the channel; it outlives it.
    explicit CSocketChannel(CThreadMessageQueue& owner);
    ~CSocketChannel();
    CSocketChannel(const CSocketChannel&) = delete;
    CSocketChannel& operator=(const CSocketChannel&) = delete;

    // Readies the channel for one connection, on the thread that owns it; false when the
    // socket layer has not been started (CSocketSink::StartSockets). The socket itself is
    // opened by Connect, once the address family is known.
    bool Create();
    // Whether the calling thread is the one that called Create.
    bool OnOwnerThread() const { return std::this_thread::get_id() == m_ownerThread.load(); }
    // Connects to `host` (a name, or a numeric IPv4 or IPv6 address) and TCP `port`, trying
    // each address the name has in turn. False when the name does not resolve (LastError
    // EINVAL), every address failed (the error of the last), or the wait was aborted.
    bool Connect(const std::string& host, int port);
    // Up to `size` bytes into `buffer`: the count, 0 when the connection has ended (peer
    // closed, error, abort), or kWoken.
    int Receive(uint8_t* buffer, size_t size);
    // Sends, or queues what the socket does not take, without a bound; false on a send error
    // (a closed socket included).
    bool SendBytes(const uint8_t* bytes, size_t n);
    // Never waits: sends or queues all `n` bytes, unless the backlog would then hold more than
    // `limit` bytes, in which case it takes none (Refused).
    SendResult SendWithin(const uint8_t* bytes, size_t n, size_t limit);
    // Sends or queues the `n` bytes in order, taking them only while the backlog holds less
    // than kBacklogLimit; while it is full, waits for room with `wait` in short slices and
    // flushes between them. Refused when nothing has left the backlog for `stallLimit` (the
    // bytes up to there were taken); Failed on a send error, a closed socket or an abort.
    // Not for the owner thread, which is the one that empties the backlog.
    SendResult SendWaiting(const uint8_t* bytes, size_t n, const RoomWait& wait, std::chrono::milliseconds stallLimit);
    // Sends what the backlog holds, as far as the socket takes it.
    void Flush();
    void CloseSocket();
    void PostAbort();
    void PostWake();
    // Called, with the send mutex held, whenever a send leaves no backlog; it must only post.
    void SetDrainedCallback(std::function<void()> drained);

    // The error number of the last failure of Connect.
    int LastError() const { return m_lastError; }
    // The most bytes the backlog has held.
    size_t BacklogPeak() const;

private:
    enum class Attempt { Connected, Failed, Aborted };

    bool Resolve(const std::string& host, int port, std::vector<SocketAddress>& addresses);
    Attempt ConnectTo(const SocketAddress& address);
    Attempt WaitForConnect();
    bool OpenSocket(int family);
    // The owner's next message; socket readiness arrives as TM_SOCKET_EVENT.
    ThreadMessage NextMessage();
    void WaitForSocketOrMessage();
    void ReportSocketEvents(short revents);
    short WatchedEvents();
    int SocketError() const;
    bool IsOwnSocketEvent(const ThreadMessage& m) const;
    // The parts of a send, with the send mutex held.
    bool HasBacklog() const { return m_backlogStart < m_backlog.size(); }
    size_t Held() const { return m_backlog.size() - m_backlogStart; }
    std::optional<size_t> Take(const uint8_t* bytes, size_t n, size_t room);
    std::optional<size_t> SendAtOnce(const uint8_t* bytes, size_t n);
    void QueueBacklog(const uint8_t* bytes, size_t n);
    void DropSent(size_t n);
    void UpdateRoom();
    void Drained();

    CThreadMessageQueue& m_owner;
    std::atomic<std::thread::id> m_ownerThread{};
    std::atomic<bool> m_aborted{false};
    int m_lastError = 0;
    bool m_connecting = false;   // owner thread: a connect is under way
    // The socket: written by the owner with the send mutex held, -1 while there is none.
    int m_socket = -1;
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
