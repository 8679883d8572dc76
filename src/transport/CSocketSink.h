#pragma once
// The process's socket layer: started once, it keeps which thread owns each socket and
// hands every socket event to that thread as a TM_SOCKET_EVENT message (wParam: the
// socket; lParam: the event in the low word, an error number in the high word). A socket's
// owner thread watches the socket itself (poll() on the socket and its message queue) and
// reports what it sees through Notify, so socket events reach a thread by one path, in order
// with its other messages. The registry is guarded by a lock: I/O threads register and
// notify concurrently.

#include <cstdint>
#include <mutex>
#include <unordered_map>

// Socket events in the low word of a TM_SOCKET_EVENT's lParam.
enum : uint32_t {
    FD_READ = 1,
    FD_WRITE = 2,
    FD_CONNECT = 16,
    FD_CLOSE = 32,
};

class CSocketSink {
public:
    // The one sink of the process.
    static CSocketSink& Instance();

    // Starts the socket layer; later calls only report that it runs. Sockets are registered
    // only once it has been started.
    bool StartSockets();
    bool Started();
    // Makes `socket` non-blocking and sends its events to the message queue `ownerThread`
    // (a CThreadMessageQueue identifier); a socket registered before is taken over. False
    // before StartSockets, or when the socket cannot be made non-blocking.
    bool Register(int socket, uint32_t ownerThread);
    // Forgets `socket`; called before the socket is closed, so that the number can be
    // reused at once.
    void Forget(int socket);
    // Posts TM_SOCKET_EVENT for `socket` to its owner; an event for a socket that is not
    // registered is dropped (false).
    bool Notify(int socket, uint32_t event, int error = 0);

private:
    CSocketSink() = default;

    std::mutex m_mutex;   // guards both members
    bool m_started = false;
    std::unordered_map<int, uint32_t> m_owners;
};

// The parts of a TM_SOCKET_EVENT's lParam.
inline uint32_t SocketEventOf(intptr_t lParam)
{
    return static_cast<uint32_t>(lParam) & 0xFFFF;
}
inline int SocketErrorOf(intptr_t lParam)
{
    return static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
}
