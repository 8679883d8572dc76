// The socket layer on real loopback sockets: what ends a wait of the poll loop, connecting by
// IPv4, IPv6 and name, failures with their reasons, what ends a receive, and the send backlog
// flushed in order while the loop's thread waits.

#include "HangGuard.h"
#include "LoopbackListener.h"

#include "platform/CDeadline.h"
#include "transport/CPollLoop.h"
#include "transport/CSocketChannel.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Kind = CSocketChannel::ReceiveResult::Kind;
using Wakeup = CPollLoop::Wakeup;

// ---------------------------------------------------------------------------------------
// The poll loop

enum class WaitKind { Wait, WaitReady };

struct LoopWait {
    WaitKind kind;
    Wakeup expected;
};

struct LoopCase {
    const char* name;
    std::function<void(CPollLoop& loop, CEvent& descriptor)> before;   // before the waits
    std::vector<LoopWait> waits;   // in order, each on the descriptor with a short time limit
};

// Each wake-up ends one wait and only one: none is lost, and none leaves a signal behind that
// ends a later wait. A wait that keeps wake-ups leaves them for the next Wait; a stop ends
// every wait, a ready descriptor too.
TEST(PollLoop, WhatEndsAWait)
{
    const auto wake = [](CPollLoop& loop, CEvent&) { loop.Wake(); };
    const LoopCase cases[] = {
        {"nothing", [](CPollLoop&, CEvent&) {}, {{WaitKind::Wait, Wakeup::TimedOut}}},
        {"a wake-up", wake, {{WaitKind::Wait, Wakeup::Woken}, {WaitKind::Wait, Wakeup::TimedOut}}},
        {"two wake-ups before the wait", [](CPollLoop& loop, CEvent&) { loop.Wake(); loop.Wake(); },
         {{WaitKind::Wait, Wakeup::Woken}, {WaitKind::Wait, Wakeup::TimedOut}}},
        {"a rewatch", [](CPollLoop& loop, CEvent&) { loop.Rewatch(); },
         {{WaitKind::Wait, Wakeup::Rewatch}, {WaitKind::Wait, Wakeup::TimedOut}}},
        {"a wake-up kept by a ready wait", wake,
         {{WaitKind::WaitReady, Wakeup::TimedOut}, {WaitKind::Wait, Wakeup::Woken}, {WaitKind::Wait, Wakeup::TimedOut}}},
        {"a ready descriptor", [](CPollLoop&, CEvent& descriptor) { descriptor.Set(); },
         {{WaitKind::WaitReady, Wakeup::Ready}, {WaitKind::Wait, Wakeup::Ready}}},
        {"a wake-up before a ready descriptor", [](CPollLoop& loop, CEvent& descriptor) {
             descriptor.Set();
             loop.Wake();
         },
         {{WaitKind::WaitReady, Wakeup::Ready}, {WaitKind::Wait, Wakeup::Woken}, {WaitKind::Wait, Wakeup::Ready}}},
        {"a stop is final", [](CPollLoop& loop, CEvent& descriptor) {
             descriptor.Set();
             loop.Wake();
             loop.Stop();
         },
         {{WaitKind::Wait, Wakeup::Stopped}, {WaitKind::WaitReady, Wakeup::Stopped}, {WaitKind::Wait, Wakeup::Stopped}}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPollLoop loop;
        CEvent descriptor(CEvent::Mode::Manual);
        c.before(loop, descriptor);
        for (const LoopWait& w : c.waits) {
            const CDeadline deadline(milliseconds(50));
            const CPollLoop::Result result = w.kind == WaitKind::Wait
                                                 ? loop.Wait(descriptor.Handle(), POLLIN, deadline)
                                                 : loop.WaitReady(descriptor.Handle(), POLLIN, deadline);
            EXPECT_EQ(result.wakeup, w.expected);
            if (result.wakeup == Wakeup::Ready) {
                EXPECT_TRUE(result.events & POLLIN);
            }
        }
    }
}

// Another thread's wake-up or stop ends a wait without a time limit.
TEST(PollLoop, OtherThreadsEndAWait)
{
    HangGuard guard("loop");
    for (const Wakeup wakeup : {Wakeup::Woken, Wakeup::Stopped}) {
        CPollLoop loop;
        std::thread other([&] {
            std::this_thread::sleep_for(milliseconds(20));
            wakeup == Wakeup::Woken ? loop.Wake() : loop.Stop();
        });
        EXPECT_EQ(loop.Wait(CPollLoop::kNoDescriptor, 0, CDeadline(kWaitForever)).wakeup, wakeup);
        other.join();
    }
}

// ---------------------------------------------------------------------------------------
// The socket channel

struct Peer {
    explicit Peer(int fd) : fd(fd) {}
    ~Peer()
    {
        if (fd >= 0)
            close(fd);
    }
    int fd;
};

// A channel served by the test's thread.
struct Channel {
    bool Connect(const std::string& host, int port) { return channel.Connect(host, port, kWaitForever); }
    // What the next receive ends with, and the bytes it got.
    std::pair<Kind, std::string> Receive()
    {
        uint8_t buffer[1024];
        const CSocketChannel::ReceiveResult result = channel.Receive(buffer, sizeof buffer);
        return {result.kind, std::string(reinterpret_cast<char*>(buffer), result.count)};
    }

    CPollLoop loop;
    CSocketChannel channel{loop};
};

using Received = std::pair<Kind, std::string>;

// A channel connected to a peer socket on an IPv4 loopback listener.
struct ConnectedChannel {
    LoopbackListener listener;
    Channel owner;
    bool connected = owner.Connect("127.0.0.1", listener.Port());
    Peer peer{listener.Accept()};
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
        LoopbackListener listener(0, LoopbackListener::kQueue, c.family);
        Channel owner;
        ASSERT_TRUE(owner.Connect(c.host, listener.Port())) << owner.channel.LastError();
        Peer peer(listener.Accept());
        ASSERT_TRUE(owner.channel.SendBytes(reinterpret_cast<const uint8_t*>("ping"), 4));
        char got[4] = {};
        ASSERT_EQ(recv(peer.fd, got, 4, MSG_WAITALL), 4);
        EXPECT_EQ(std::string(got, 4), "ping");
        ASSERT_EQ(send(peer.fd, "pong", 4, 0), 4);
        EXPECT_EQ(owner.Receive(), Received(Kind::Received, "pong"));
    }
}

struct FailureCase {
    const char* name;
    const char* host;
    int port;
    milliseconds timeout;
    bool stopped;   // the loop was stopped before
    int error;
};

TEST(SocketChannel, FailedConnectsSayWhy)
{
    HangGuard guard("failed connects");
    LoopbackListener closed4;
    LoopbackListener closed6(0, LoopbackListener::kQueue, AF_INET6);
    const int free4 = closed4.Port();
    const int free6 = closed6.Port();
    closed4.Close();
    closed6.Close();
    const FullLoopbackListener full;
    // Names that are not host names fail without asking any name server.
    const FailureCase cases[] = {
        {"refused", "127.0.0.1", free4, kWaitForever, false, ECONNREFUSED},
        {"refused over IPv6", "::1", free6, kWaitForever, false, ECONNREFUSED},
        {"a name that cannot be one", "no such host", 23, kWaitForever, false, EINVAL},
        {"an empty name", "", 23, kWaitForever, false, EINVAL},
        {"a port beyond the range", "127.0.0.1", 65536, kWaitForever, false, EINVAL},
        {"a negative port", "127.0.0.1", -1, kWaitForever, false, EINVAL},
        {"never completed within the time limit", "127.0.0.1", full.Port(), milliseconds(200), false, ETIMEDOUT},
        {"the loop was stopped", "127.0.0.1", full.Port(), kWaitForever, true, ECANCELED},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Channel owner;
        if (c.stopped)
            owner.loop.Stop();
        EXPECT_FALSE(owner.channel.Connect(c.host, c.port, c.timeout));
        EXPECT_EQ(owner.channel.LastError(), c.error);
        EXPECT_FALSE(owner.channel.SendBytes(reinterpret_cast<const uint8_t*>("x"), 1));
    }
}

// A wake-up, data, the peer's end and an abort each end a receive in their way; an abort
// ends every receive after it too.
TEST(SocketChannel, WhatEndsAReceive)
{
    HangGuard guard("receive");
    ConnectedChannel c;
    ASSERT_TRUE(c.connected);
    Channel& owner = c.owner;
    Peer& peer = c.peer;

    std::thread([&] { owner.loop.Wake(); }).join();
    EXPECT_EQ(owner.Receive(), Received(Kind::Woken, ""));

    std::thread sender([&] { send(peer.fd, "abc", 3, 0); });
    EXPECT_EQ(owner.Receive(), Received(Kind::Received, "abc"));
    sender.join();

    // That read drained the socket, so the next receive waits first, and a wake-up that came
    // meanwhile ends it; the receive after that reads first, so that wake-ups which keep
    // coming never hold back what the host sent.
    send(peer.fd, "def", 3, 0);
    owner.loop.Wake();
    EXPECT_EQ(owner.Receive(), Received(Kind::Woken, ""));
    owner.loop.Wake();
    EXPECT_EQ(owner.Receive(), Received(Kind::Received, "def"));
    EXPECT_EQ(owner.Receive(), Received(Kind::Woken, ""));

    std::thread aborter([&] { owner.channel.Abort(); });
    EXPECT_EQ(owner.Receive(), Received(Kind::Ended, ""));
    aborter.join();
    send(peer.fd, "more", 4, 0);
    owner.loop.Wake();
    EXPECT_EQ(owner.Receive(), Received(Kind::Ended, ""));
}

TEST(SocketChannel, ReceiveEndsWhenThePeerCloses)
{
    HangGuard guard("peer closes");
    LoopbackListener listener(0, LoopbackListener::kQueue, AF_INET6);
    Channel owner;
    ASSERT_TRUE(owner.Connect("::1", listener.Port()));
    {
        Peer peer(listener.Accept());
        send(peer.fd, "bye", 3, 0);
    }
    EXPECT_EQ(owner.Receive(), Received(Kind::Received, "bye"));
    EXPECT_EQ(owner.Receive(), Received(Kind::Ended, ""));
}

// After a flood the channel gathers reads (the socket reports input only once much has
// come); what comes after it in small pieces, a while later, is still received at once.
TEST(SocketChannel, SmallInputAfterAFloodIsNotHeldBack)
{
    HangGuard guard("input after a flood");
    ConnectedChannel c;
    ASSERT_TRUE(c.connected);
    Channel& owner = c.owner;
    Peer& peer = c.peer;
    // Sent whole before the first read (loopback queues it at once), so every read is full.
    uint8_t buffer[16384];
    const std::string flood(4 * sizeof buffer, 'x');
    ASSERT_EQ(send(peer.fd, flood.data(), flood.size(), 0), static_cast<ssize_t>(flood.size()));
    for (size_t got = 0; got < flood.size();) {
        const CSocketChannel::ReceiveResult result = owner.channel.Receive(buffer, sizeof buffer);
        ASSERT_EQ(result.kind, Kind::Received);
        got += result.count;
    }
    for (const std::string piece : {"tail", "!"}) {
        std::thread later([&] {
            std::this_thread::sleep_for(milliseconds(20));
            send(peer.fd, piece.data(), piece.size(), 0);
        });
        const CSocketChannel::ReceiveResult result = owner.channel.Receive(buffer, sizeof buffer);
        later.join();
        ASSERT_EQ(result.kind, Kind::Received);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), result.count), piece);
    }
}

// A flood-sized read raises the socket's low-water mark and shortens the next wait, unless
// gathering is off: then every later read is reported as soon as a byte has come.
TEST(SocketReads, AFloodIsGatheredOnlyWhenGatheringIsOn)
{
    struct Case {
        bool gathering;
        int lowWater;   // after the flood's read
        milliseconds waitLimit;
    };
    constexpr size_t kBlock = 16384;
    for (const Case c : {Case{true, kBlock / 2, CSocketReads::kGatherWait}, Case{false, 1, kWaitForever}}) {
        SCOPED_TRACE(c.gathering ? "gathering" : "not gathering");
        LoopbackListener listener;
        Peer reader(ConnectLoopback(listener.Port()));
        Peer host(listener.Accept());
        CSocketReads reads;
        reads.Attach(reader.fd);
        reads.SetGathering(c.gathering);
        const std::string flood(2 * CSocketReads::kFloodRead, 'x');
        ASSERT_EQ(send(host.fd, flood.data(), flood.size(), 0), static_cast<ssize_t>(flood.size()));

        std::vector<uint8_t> buffer(kBlock);
        ASSERT_EQ(reads.Read(buffer.data(), buffer.size()), static_cast<ssize_t>(flood.size()));

        int lowWater = 0;
        socklen_t length = sizeof lowWater;
        ASSERT_EQ(getsockopt(reader.fd, SOL_SOCKET, SO_RCVLOWAT, &lowWater, &length), 0);
        EXPECT_EQ(lowWater, c.lowWater);
        EXPECT_EQ(reads.WaitLimit(), c.waitLimit);
    }
}

// Far more than the socket takes at once, sent while the peer does not read: SendBytes
// queues it and returns; the loop's thread flushes it while it waits in Receive; the peer
// gets every byte in order, and the drained notice comes once all has left.
TEST(SocketChannel, BacklogIsFlushedInOrderWhileTheLoopThreadReceives)
{
    HangGuard guard("backlog");
    LoopbackListener listener;
    Channel owner;
    std::atomic<int> drained{0};
    CEvent drainedEvent(CEvent::Mode::Manual);
    owner.channel.SetDrainedCallback([&] {
        ++drained;
        drainedEvent.Set();
    });
    ASSERT_TRUE(owner.Connect("127.0.0.1", listener.Port()));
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
        while (owner.Receive().first != Kind::Ended) {
        }
    });
    std::string received(sent.size(), '\0');
    ASSERT_EQ(recv(peer.fd, received.data(), received.size(), MSG_WAITALL), static_cast<ssize_t>(sent.size()));
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(drainedEvent.Wait(std::chrono::seconds(60)));
    owner.channel.Abort();
    receiving.join();
    EXPECT_GE(drained.load(), 1);
}

// Bytes queued by another thread while the loop's thread waits with nothing to send are
// flushed by that thread: the queue asks it to watch for room.
TEST(SocketChannel, OutputQueuedByAnotherThreadIsFlushedByTheLoopThread)
{
    HangGuard guard("queued elsewhere");
    const LoopbackListener listener(64 * 1024);
    Channel owner;
    ASSERT_TRUE(owner.Connect("127.0.0.1", listener.Port()));
    Peer peer(listener.Accept());
    std::thread receiving([&] {
        while (owner.Receive().first != Kind::Ended) {
        }
    });
    std::string sent(16 * 1024 * 1024, '\0');
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7 % 253);
    ASSERT_EQ(owner.channel.SendWithin(reinterpret_cast<const uint8_t*>(sent.data()), sent.size(), sent.size()),
              CSocketChannel::SendResult::Sent);
    ASSERT_GT(owner.channel.BacklogPeak(), 0u);
    std::string received(sent.size(), '\0');
    ASSERT_EQ(recv(peer.fd, received.data(), received.size(), MSG_WAITALL), static_cast<ssize_t>(sent.size()));
    EXPECT_TRUE(received == sent);
    owner.channel.Abort();
    receiving.join();
}

TEST(SocketChannel, SendingOnAClosedChannelFails)
{
    LoopbackListener listener;
    Channel owner;
    ASSERT_TRUE(owner.Connect("127.0.0.1", listener.Port()));
    owner.channel.Close();
    EXPECT_FALSE(owner.channel.SendBytes(reinterpret_cast<const uint8_t*>("x"), 1));
}

} // namespace
