#pragma once
// One TCP connection served by its owner thread (a connection's I/O thread), which makes
// blocking calls of it: Connect and Receive wait for the socket and for the owner's
// messages together, so that TM_ABORT ends any wait and TM_WAKE makes Receive return
// kWoken. Sending never blocks: SendBytes, from any thread, queues what the socket does not
// take in a backlog, which the owner flushes whenever the socket can take more (while it
// waits in Receive).
//
// Threads: SendBytes, PostAbort and PostWake run on any thread; everything else on the
// owner thread. The send mutex serialises SendBytes, Flush and the closing of the socket, so
// that bytes leave in the order of the calls. An abort is final: once PostAbort was called,
// Connect and Receive fail at once.

#include "platform/CThreadMessageQueue.h"
#include "transport/CNameLookup.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CSocketChannel {
public:
    // What Receive returns when TM_WAKE ended its wait.
    static constexpr int kWoken = -222;
    static constexpr size_t kFlushBlock = 4096;

    // `owner` is the message queue of the thread that will own the channel; it outlives it.
    explicit CSocketChannel(CThreadMessageQueue& owner);
    ~CSocketChannel();
    CSocketChannel(const CSocketChannel&) = delete;
    CSocketChannel& operator=(const CSocketChannel&) = delete;

    // Readies the channel for one connection; false when the socket layer has not been
    // started (CSocketSink::StartSockets). The socket itself is opened by Connect, once the
    // address family is known.
    bool Create();
    // Connects to `host` (a name, or a numeric IPv4 or IPv6 address) and TCP `port`, trying
    // each address the name has in turn. False when the name does not resolve (LastError
    // EINVAL), every address failed (the error of the last), or the wait was aborted.
    bool Connect(const std::string& host, int port);
    // Up to `size` bytes into `buffer`: the count, 0 when the connection has ended (peer
    // closed, error, abort), or kWoken.
    int Receive(uint8_t* buffer, size_t size);
    // Sends, or queues what the socket does not take; false on a send error (a closed
    // socket included).
    bool SendBytes(const uint8_t* bytes, size_t n);
    // Sends what the backlog holds, as far as the socket takes it.
    void Flush();
    void CloseSocket();
    void PostAbort();
    void PostWake();
    // Called, with the send mutex held, whenever a send leaves no backlog; it must only post.
    void SetDrainedCallback(std::function<void()> drained);

    // The error number of the last failure of Connect.
    int LastError() const { return m_lastError; }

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
    bool HasBacklog() const { return m_backlogStart < m_backlog.size(); }
    void QueueBacklog(const uint8_t* bytes, size_t n);
    void Drained();

    CThreadMessageQueue& m_owner;
    std::atomic<bool> m_aborted{false};
    int m_lastError = 0;
    bool m_connecting = false;   // owner thread: a connect is under way
    // The socket: written by the owner with the send mutex held, -1 while there is none.
    int m_socket = -1;
    std::mutex m_sendMutex;   // guards the backlog, the drained callback, closing the socket
    std::vector<uint8_t> m_backlog;
    size_t m_backlogStart = 0;   // bytes of m_backlog already sent
    std::function<void()> m_drained;
};
