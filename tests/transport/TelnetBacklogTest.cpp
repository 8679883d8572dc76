// The send queue of a Telnet connection against hosts on the loopback address that do not
// read what they are sent: a host that storms negotiations keeps the queue within its bound
// and the connection up; one that storms queries the terminal must answer has its
// connection ended with a message; bytes typed while the queue is full are sent once the
// host reads again, or reported as failed when it never does.

#include "HangGuard.h"
#include "LoopbackListener.h"
#include "SessionFixture.h"

#include "transport/CTelnetTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;
using std::chrono::seconds;

const std::string kHostNotReading = "message: "s + CTelnetTransport::kHostNotReading;

// A host on 127.0.0.1 for one connection, played by a thread: `play` gets the accepted
// socket, whose sends give up after a few seconds so that the host never outlives the test.
class LoopbackHost {
public:
    explicit LoopbackHost(std::function<void(int fd)> play)
        : m_thread([this, play = std::move(play)] {
              const int fd = m_listener.Accept();
              const timeval patience{5, 0};
              setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
              play(fd);
              close(fd);
          })
    {
    }
    ~LoopbackHost() { m_thread.join(); }

    int Port() const { return m_listener.Port(); }

private:
    LoopbackListener m_listener;
    std::thread m_thread;
};

// Sends `unit` over and over, up to `total` bytes or until the client ends the connection,
// reading nothing.
void Storm(int fd, const std::string& unit, size_t total)
{
    std::string block;
    while (block.size() < 64 * 1024)
        block += unit;
    for (size_t sent = 0; sent < total;) {
        const size_t at = sent % block.size();
        const ssize_t n = send(fd, block.data() + at, block.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

struct TelnetSession : SessionFixture {
    bool Connect(int port)
    {
        doc.Settings().SetString(Setting::HostName, "127.0.0.1");
        doc.Settings().SetInt(Setting::Port, port);
        return Open(HOST_TELNET) && RunUntil([&] { return doc.ConnectionState() != TransportState::Connecting; });
    }
    CTelnetTransport& Telnet() { return dynamic_cast<CTelnetTransport&>(*doc.Transport()); }
    bool ScreenShows(const std::string& text)
    {
        for (int r = 0; r < doc.Settings().GetInt(Setting::Lines); ++r)
            if (Row(r).starts_with(text))
                return true;
        return false;
    }
};

struct StormCase {
    const char* name;
    std::string unit;   // what the host sends over and over
    bool survives;      // else the connection ends with the message
    size_t bound;       // the most the send queue may hold
};

// A storm of negotiations, each changing an option's state and so each to be answered, is
// answered only while the answers are read: the queue stays within the answers' limit and
// the connection goes on, as the text sent after the storm shows. A storm of requests that
// change nothing gets no answers at all. Device attribute queries must be answered by the
// terminal, on the I/O thread, which cannot wait: once the host has left the hard limit
// unread, the connection ends with the message.
TEST(TelnetBacklog, HostThatNeverReads)
{
    HangGuard guard("storms", seconds(180));
    const StormCase cases[] = {
        {"negotiations that change the option state",
         "\xff\xfd\x1f\xff\xfe\x1f\xff\xfd\x18\xff\xfe\x18\xff\xfb\x03\xff\xfc\x03\xff\xfd\x01\xff\xfe\x01"s, true,
         CTelnetTransport::kAnswerLimit},
        {"one refused request repeated", "\xff\xfd\x05"s, true, 0},
        {"device attribute queries", "\x1b[c"s, false, CSocketChannel::kBacklogHardLimit},
    };
    constexpr size_t kStormBytes = 48 * 1024 * 1024;
    for (const StormCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEvent release(CEvent::Mode::Manual);
        LoopbackHost host([&](int fd) {
            Storm(fd, c.unit, kStormBytes);
            send(fd, "storm over\r\n", 12, MSG_NOSIGNAL);
            release.Wait(seconds(60));
        });
        TelnetSession s;
        ASSERT_TRUE(s.Connect(host.Port()));
        if (c.survives) {
            EXPECT_TRUE(s.RunUntil([&] { return s.ScreenShows("storm over"); }));
            EXPECT_EQ(s.doc.ConnectionState(), TransportState::Connected);
            EXPECT_TRUE(s.prompt.Shown().empty());
        } else {
            EXPECT_TRUE(s.RunUntil([&] { return s.doc.ConnectionState() == TransportState::Closed; }));
            EXPECT_EQ(s.prompt.Shown(), std::vector<std::string>{kHostNotReading});
        }
        EXPECT_LE(s.Telnet().BacklogPeak(), c.bound);
        release.Set();
        s.doc.Disconnect(false);
    }
}

struct TypingCase {
    const char* name;
    bool uiThread;                  // else another thread types
    std::optional<seconds> pause;   // before the host reads; none: it never does
};

// Far more is typed than the socket takes while the host does not read. With a host that
// reads after a pause, every write succeeds (the typing waits meanwhile, and the UI thread
// keeps serving the I/O thread) and the host gets every byte in order; it asked for the
// window size while the typing waited, and that answer is among them. With a host that never
// reads, a write fails once the host has taken nothing for the stall limit: the user is told,
// and the connection ends. The typing fills the queue to kBacklogLimit at most either way.
TEST(TelnetBacklog, TypedBytesAreSentOrReportedAsFailed)
{
    HangGuard guard("typing", seconds(180));
    const TypingCase cases[] = {
        {"the host reads after a pause", true, seconds(2)},
        {"the host reads after a pause, typed on another thread", false, seconds(2)},
        {"the host never reads", true, std::nullopt},
    };
    constexpr size_t kTypedBytes = 24 * 1024 * 1024;
    constexpr size_t kKeyBlock = 1000;
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex mutex;
        std::string arrived;
        CEvent release(CEvent::Mode::Manual);
        LoopbackHost host([&](int fd) {
            if (!c.pause) {
                release.Wait(seconds(120));
                return;
            }
            std::this_thread::sleep_for(*c.pause / 2);
            send(fd, "\xff\xfd\x1f", 3, MSG_NOSIGNAL);
            std::this_thread::sleep_for(*c.pause / 2);
            char buffer[65536];
            for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                std::lock_guard lock(mutex);
                arrived.append(buffer, static_cast<size_t>(n));
            }
        });
        TelnetSession s;
        ASSERT_TRUE(s.Connect(host.Port()));
        std::string typed;
        const auto type = [&] {
            for (size_t i = 0; typed.size() < kTypedBytes; ++i) {
                std::string keys(kKeyBlock, '\0');
                for (size_t k = 0; k < kKeyBlock; ++k)
                    keys[k] = static_cast<char>('!' + (i * 7 + k) % 90);
                if (!s.doc.Send(keys))
                    return false;
                typed += keys;
            }
            return true;
        };
        bool allSent = false;
        if (c.uiThread) {
            allSent = type();
        } else {
            std::atomic<bool> done{false};
            std::thread typist([&] {
                allSent = type();
                done = true;
            });
            EXPECT_TRUE(s.RunUntil([&] { return done.load(); }));
            typist.join();
        }
        EXPECT_EQ(allSent, c.pause.has_value());
        if (c.pause) {
            const std::string answer = "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s;
            EXPECT_LE(s.Telnet().BacklogPeak(), CSocketChannel::kBacklogLimit + answer.size());
            EXPECT_TRUE(s.RunUntil([&] {
                std::lock_guard lock(mutex);
                return arrived.size() >= typed.size() + answer.size();
            }));
            std::lock_guard lock(mutex);
            const size_t at = arrived.find(answer);
            ASSERT_NE(at, std::string::npos);
            arrived.erase(at, answer.size());
            EXPECT_TRUE(arrived == typed) << arrived.size() << " bytes arrived of " << typed.size();
            EXPECT_TRUE(s.prompt.Shown().empty());
        } else {
            EXPECT_LE(s.Telnet().BacklogPeak(), CSocketChannel::kBacklogLimit);
            EXPECT_EQ(s.prompt.Shown(), std::vector<std::string>{kHostNotReading});
            EXPECT_EQ(s.doc.ConnectionState(), TransportState::Closed);
        }
        release.Set();
        s.doc.Disconnect(false);
    }
}

} // namespace
