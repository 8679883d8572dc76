#pragma once
// A listening TCP socket on a loopback address and a free port, for hosts that the tests play
// themselves, and a client's connection to such a port. Accepted sockets block.
// FullLoopbackListener is one that a connect never reaches.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// The loopback address of `family` (AF_INET: 127.0.0.1, AF_INET6: ::1) with `port`.
struct LoopbackAddress {
    explicit LoopbackAddress(int family, uint16_t port = 0)
    {
        if (family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            v6->sin6_port = htons(port);
            length = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            v4->sin_port = htons(port);
            length = sizeof *v4;
        }
    }
    sockaddr* Address() { return reinterpret_cast<sockaddr*>(&storage); }
    // The port, after getsockname has filled in the address.
    int Port() const
    {
        return ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port
                                                   : reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
    }

    sockaddr_storage storage{};
    socklen_t length = 0;
};

// A port on the loopback address of `family` that nothing listens on at the moment of the call.
inline int FreeLoopbackPort(int family = AF_INET)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    LoopbackAddress address(family);
    bind(fd, address.Address(), address.length);
    getsockname(fd, address.Address(), &address.length);
    close(fd);
    return address.Port();
}

// A blocking socket connected to `port` on 127.0.0.1; -1 when the connect failed.
inline int ConnectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    LoopbackAddress address(AF_INET, static_cast<uint16_t>(port));
    if (fd >= 0 && connect(fd, address.Address(), address.length) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

class LoopbackListener {
public:
    // Connections queued before the test's host accepts them, unless a test says otherwise.
    static constexpr int kQueue = 8;

    // `receiveBuffer`, when not 0, fixes the receive buffer of the accepted sockets, so that
    // the kernel does not take in more and more of what the host leaves unread. `backlog` is
    // the length of the queue of connections not yet accepted; `family` chooses 127.0.0.1
    // (AF_INET) or ::1 (AF_INET6).
    explicit LoopbackListener(int receiveBuffer = 0, int backlog = kQueue, int family = AF_INET)
        : m_fd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (receiveBuffer > 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        LoopbackAddress address(family);
        bind(m_fd, address.Address(), address.length);
        listen(m_fd, backlog);
        getsockname(m_fd, address.Address(), &address.length);
        m_port = address.Port();
    }
    ~LoopbackListener() { Close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return m_port; }
    int Descriptor() const { return m_fd; }
    int Accept() const { return accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); }
    // Nothing listens on the port any more.
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    int m_port = 0;
};

// A listener whose queue of connections is full drops further connection requests, so a
// connect to it never completes: one filler connection fills a queue of length 0.
class FullLoopbackListener : public LoopbackListener {
public:
    FullLoopbackListener() : LoopbackListener(0, 0), m_filler(ConnectLoopback(Port())) {}
    ~FullLoopbackListener() { close(m_filler); }

private:
    int m_filler;
};
