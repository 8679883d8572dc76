// The bounds of a socket channel's send backlog on real loopback sockets: a send that must
// not wait is refused whole rather than pass its limit; a waiting send keeps the backlog
// within kBacklogLimit, goes on for as long as the peer takes bytes, gives up when the peer
// takes nothing, and ends when the channel is aborted.

#include "HangGuard.h"
#include "LoopbackListener.h"

#include "transport/CPollLoop.h"
#include "transport/CSocketChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// A channel served by the test's thread, connected to a peer socket on 127.0.0.1 that reads
// only when the test says so; `peerBuffer` fixes the peer's receive buffer.
struct ConnectedChannel {
    explicit ConnectedChannel(int peerBuffer = 0)
    {
        const LoopbackListener listener(peerBuffer);
        connected = channel.Connect("127.0.0.1", listener.Port(), kWaitForever);
        peer = listener.Accept();
    }
    ~ConnectedChannel()
    {
        close(peer);
        if (receiving.joinable()) {
            channel.Abort();
            receiving.join();
        }
    }
    // The loop thread's part: receives (and so flushes) on a thread of its own until aborted.
    void KeepReceiving()
    {
        receiving = std::thread([this] {
            uint8_t buffer[1024];
            while (channel.Receive(buffer, sizeof buffer).kind != CSocketChannel::ReceiveResult::Kind::Ended) {
            }
        });
    }

    CPollLoop loop;
    CSocketChannel channel{loop};
    bool connected = false;
    int peer = -1;
    std::thread receiving;
};

void WaitOnEvent(CEvent& room, milliseconds timeout)
{
    room.Wait(timeout);
}

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 131 % 251);
    return bytes;
}

const uint8_t* Data(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

// While the peer reads nothing, sends within a limit are taken whole until the next would
// pass it; that one is refused, and the backlog never held more than the limit.
TEST(SocketBacklog, SendWithinNeverPassesItsLimit)
{
    HangGuard guard("send within");
    ConnectedChannel c;
    ASSERT_TRUE(c.connected);
    constexpr size_t kLimit = 100000;
    const std::string block = Pattern(1000);
    CSocketChannel::SendResult result;
    while ((result = c.channel.SendWithin(Data(block), block.size(), kLimit)) == CSocketChannel::SendResult::Sent) {
    }
    EXPECT_EQ(result, CSocketChannel::SendResult::Refused);
    EXPECT_LE(c.channel.BacklogPeak(), kLimit);
    EXPECT_GT(c.channel.BacklogPeak(), kLimit - block.size());
}

// A peer that reads a little at a time, far slower than the bytes come: every pause is
// shorter than the stall limit, all of them together far longer (at most 128 KiB per 25 ms
// for 8 MiB). The send waits through all of them and succeeds, and the peer gets every byte
// in order.
TEST(SocketBacklog, WaitingSendGoesOnWhileThePeerTakesBytes)
{
    HangGuard guard("slow peer");
    ConnectedChannel c(64 * 1024);
    ASSERT_TRUE(c.connected);
    c.KeepReceiving();
    const std::string sent = Pattern(8 * 1024 * 1024);
    std::string received;
    std::thread reader([&] {
        std::string buffer(128 * 1024, '\0');
        while (received.size() < sent.size()) {
            std::this_thread::sleep_for(milliseconds(25));
            const ssize_t n = recv(c.peer, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                return;
            received.append(buffer, 0, static_cast<size_t>(n));
        }
    });
    EXPECT_EQ(c.channel.SendWaiting(Data(sent), sent.size(), WaitOnEvent, milliseconds(1000)),
              CSocketChannel::SendResult::Sent);
    reader.join();
    EXPECT_TRUE(received == sent) << received.size() << " bytes of " << sent.size();
    EXPECT_LE(c.channel.BacklogPeak(), CSocketChannel::kBacklogLimit);
}

struct StuckCase {
    const char* name;
    milliseconds stallLimit;
    bool abort;   // the channel is aborted while the send waits
    CSocketChannel::SendResult result;
};

// With a peer that reads nothing, a waiting send fills the backlog to its limit, then gives
// up when nothing has left for the stall limit, or ends as soon as the channel is aborted
// (with a stall limit that would never come).
TEST(SocketBacklog, WaitingSendEndsWhenNothingLeavesOrOnAbort)
{
    HangGuard guard("stuck peer");
    const StuckCase cases[] = {
        {"nothing leaves", milliseconds(300), false, CSocketChannel::SendResult::Refused},
        {"aborted", kWaitForever, true, CSocketChannel::SendResult::Failed},
    };
    for (const StuckCase& s : cases) {
        SCOPED_TRACE(s.name);
        ConnectedChannel c;
        ASSERT_TRUE(c.connected);
        const std::string sent = Pattern(32 * 1024 * 1024);
        std::atomic<bool> done{false};
        std::thread aborter([&] {
            while (s.abort && !done && c.channel.BacklogPeak() < CSocketChannel::kBacklogLimit)
                std::this_thread::sleep_for(milliseconds(10));
            if (s.abort)
                c.channel.Abort();
        });
        EXPECT_EQ(c.channel.SendWaiting(Data(sent), sent.size(), WaitOnEvent, s.stallLimit), s.result);
        done = true;
        aborter.join();
        EXPECT_EQ(c.channel.BacklogPeak(), CSocketChannel::kBacklogLimit);
    }
}

} // namespace
