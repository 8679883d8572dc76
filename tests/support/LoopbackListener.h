#pragma once
// A listening TCP socket on 127.0.0.1 and a free port, for hosts that the tests play
// themselves, and a client's connection to such a port. Accepted sockets block.
// FullLoopbackListener is one that a connect never reaches.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
inline int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A blocking socket connected to `port` on 127.0.0.1; -1 when the connect failed.
inline int ConnectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

class LoopbackListener {
public:
    // `receiveBuffer`, when not 0, fixes the receive buffer of the accepted sockets, so that
    // the kernel does not take in more and more of what the host leaves unread. `backlog` is
    // the length of the queue of connections not yet accepted.
    explicit LoopbackListener(int receiveBuffer = 0, int backlog = 1)
        : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (receiveBuffer > 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), length);
        listen(m_fd, backlog);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { close(m_fd); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return m_port; }
    int Accept() const { return accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); }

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
