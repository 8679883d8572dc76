// The socket layer on real loopback sockets: connecting by IPv4, IPv6 and name, failures with
// their reasons, what ends a receive, the send backlog flushed in order while the owner
// waits, and the sink's registry of sockets.

#include "HangGuard.h"

#include "platform/CDeadline.h"
#include "transport/CSocketChannel.h"
#include "transport/CSocketSink.h"
#include "transport/CTransport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using std::chrono::milliseconds;

// A listening socket on a free port of a loopback address, with blocking accepted sockets.
class Listener {
public:
    explicit Listener(int family) : m_fd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *v4;
        }
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), length);
        listen(m_fd, 8);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~Listener() { Close(); }

    int Port() const { return m_port; }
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

struct Peer {
    explicit Peer(int fd) : fd(fd) {}
    ~Peer()
    {
        if (fd >= 0)
            close(fd);
    }
    int fd;
};

// A channel whose owner is the test's thread.
struct Channel {
    Channel()
    {
        CSocketSink::Instance().StartSockets();
        channel.Create();
    }
    CThreadMessageQueue queue;
    CSocketChannel channel{queue};
};

struct ConnectCase {
    const char* host;
    int family;   // of the listener
};

TEST(SocketChannel, ConnectsToIPv4IPv6AndNames)
{
    HangGuard guard("connects");
    const ConnectCase cases[] = {{"127.0.0.1", AF_INET}, {"::1", AF_INET6}, {"localhost", AF_INET}};
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.host);
        Listener listener(c.family);
        Channel owner;
        ASSERT_TRUE(owner.channel.Connect(c.host, listener.Port())) << owner.channel.LastError();
        Peer peer(listener.Accept());
        ASSERT_TRUE(owner.channel.SendBytes(reinterpret_cast<const uint8_t*>("ping"), 4));
        char got[4] = {};
        ASSERT_EQ(recv(peer.fd, got, 4, MSG_WAITALL), 4);
        EXPECT_EQ(std::string(got, 4), "ping");
        ASSERT_EQ(send(peer.fd, "pong", 4, 0), 4);
        uint8_t buffer[16];
        ASSERT_EQ(owner.channel.Receive(buffer, sizeof buffer), 4);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "pong");
    }
}

struct FailureCase {
    const char* name;
    const char* host;
    int port;   // -2: a port where nothing listens
    int error;
};

TEST(SocketChannel, FailedConnectsSayWhy)
{
    HangGuard guard("failed connects");
    Listener closed4(AF_INET);
    Listener closed6(AF_INET6);
    const int free4 = closed4.Port();
    const int free6 = closed6.Port();
    closed4.Close();
    closed6.Close();
    // Names that are not host names fail without asking any name server.
    const FailureCase cases[] = {
        {"refused", "127.0.0.1", free4, ECONNREFUSED},
        {"refused over IPv6", "::1", free6, ECONNREFUSED},
        {"a name that cannot be one", "no such host", 23, EINVAL},
        {"an empty name", "", 23, EINVAL},
        {"a port beyond the range", "127.0.0.1", 65536, EINVAL},
        {"a negative port", "127.0.0.1", -1, EINVAL},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Channel owner;
        EXPECT_FALSE(owner.channel.Connect(c.host, c.port));
        EXPECT_EQ(owner.channel.LastError(), c.error);
    }
}

// A wake-up, data, the peer's end and an abort each end a receive in their way; an abort
// ends every receive after it too.
TEST(SocketChannel, WhatEndsAReceive)
{
    HangGuard guard("receive");
    Listener listener(AF_INET);
    Channel owner;
    ASSERT_TRUE(owner.channel.Connect("127.0.0.1", listener.Port()));
    Peer peer(listener.Accept());
    uint8_t buffer[1024];

    std::thread([&] { owner.channel.PostWake(); }).join();
    EXPECT_EQ(owner.channel.Receive(buffer, sizeof buffer), CSocketChannel::kWoken);

    std::thread waker([&] { send(peer.fd, "abc", 3, 0); });
    EXPECT_EQ(owner.channel.Receive(buffer, sizeof buffer), 3);
    waker.join();

    std::thread aborter([&] { owner.channel.PostAbort(); });
    EXPECT_EQ(owner.channel.Receive(buffer, sizeof buffer), 0);
    aborter.join();
    send(peer.fd, "more", 4, 0);
    owner.channel.PostWake();
    EXPECT_EQ(owner.channel.Receive(buffer, sizeof buffer), 0);
}

TEST(SocketChannel, ReceiveEndsWhenThePeerCloses)
{
    HangGuard guard("peer closes");
    Listener listener(AF_INET6);
    Channel owner;
    ASSERT_TRUE(owner.channel.Connect("::1", listener.Port()));
    {
        Peer peer(listener.Accept());
        send(peer.fd, "bye", 3, 0);
    }
    uint8_t buffer[1024];
    EXPECT_EQ(owner.channel.Receive(buffer, sizeof buffer), 3);
    EXPECT_EQ(owner.channel.Receive(buffer, sizeof buffer), 0);
}

// Far more than the socket takes at once, sent while the peer does not read: SendBytes
// queues it and returns; the owner flushes it while it waits in Receive; the peer gets every
// byte in order, and the drained notice comes once all has left.
TEST(SocketChannel, BacklogIsFlushedInOrderWhileTheOwnerReceives)
{
    HangGuard guard("backlog");
    Listener listener(AF_INET);
    Channel owner;
    std::atomic<int> drained{0};
    CEvent drainedEvent(CEvent::Mode::Manual);
    owner.channel.SetDrainedCallback([&] {
        ++drained;
        drainedEvent.Set();
    });
    ASSERT_TRUE(owner.channel.Connect("127.0.0.1", listener.Port()));
    Peer peer(listener.Accept());

    std::string sent;
    for (size_t block = 1; sent.size() < 32 * 1024 * 1024; block = block * 3 % 70001 + 1) {
        std::string bytes(block, '\0');
        for (size_t i = 0; i < block; ++i)
            bytes[i] = static_cast<char>((sent.size() + i) * 131 % 251);
        ASSERT_TRUE(owner.channel.SendBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        sent += bytes;
    }
    drainedEvent.Reset();

    std::thread receiving([&] {
        uint8_t buffer[1024];
        while (owner.channel.Receive(buffer, sizeof buffer) != 0) {
        }
    });
    std::string received(sent.size(), '\0');
    ASSERT_EQ(recv(peer.fd, received.data(), received.size(), MSG_WAITALL), static_cast<ssize_t>(sent.size()));
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(drainedEvent.Wait(std::chrono::seconds(60)));
    owner.channel.PostAbort();
    receiving.join();
    EXPECT_GE(drained.load(), 1);
}

TEST(SocketChannel, SendingOnAClosedChannelFails)
{
    Listener listener(AF_INET);
    Channel owner;
    ASSERT_TRUE(owner.channel.Connect("127.0.0.1", listener.Port()));
    owner.channel.CloseSocket();
    EXPECT_FALSE(owner.channel.SendBytes(reinterpret_cast<const uint8_t*>("x"), 1));
}

// The registry makes a socket non-blocking and posts its events to its owner's queue, with
// the event in the low word and the error in the high word; a socket it does not know has
// its events dropped.
TEST(SocketSink, PostsEventsToTheOwnerOfASocket)
{
    CSocketSink& sink = CSocketSink::Instance();
    EXPECT_TRUE(sink.StartSockets());
    EXPECT_TRUE(sink.StartSockets());
    CThreadMessageQueue owner;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_TRUE(sink.Register(fd, owner.Id()));
    EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);

    EXPECT_TRUE(sink.Notify(fd, FD_CONNECT, ECONNREFUSED));
    ThreadMessage m;
    ASSERT_TRUE(owner.Get(m, milliseconds(0)));
    EXPECT_EQ(m.message, static_cast<uint32_t>(TM_SOCKET_EVENT));
    EXPECT_EQ(m.wParam, static_cast<uintptr_t>(fd));
    EXPECT_EQ(SocketEventOf(m.lParam), static_cast<uint32_t>(FD_CONNECT));
    EXPECT_EQ(SocketErrorOf(m.lParam), ECONNREFUSED);

    sink.Forget(fd);
    close(fd);
    EXPECT_FALSE(sink.Notify(fd, FD_READ));
    EXPECT_FALSE(owner.Peek(m));
}

} // namespace
