// The Telnet connection against real peers on the loopback address: busybox's and inetutils'
// telnetd (a shell command's round trip by IPv4, IPv6 and name; the negotiation each daemon
// makes, seen in the debug capture and from the shell; byte 255 both ways), a Telnet proxy,
// hosts that send chosen byte streams, connections that fail, and stopping a connection that
// never comes up.

#include "HangGuard.h"
#include "RunProcess.h"
#include "SessionFixture.h"
#include "TelnetPeer.h"
#include "TempFolder.h"

#include "settings/CCapture.h"
#include "transport/CTelnetTransport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string kCannotConnect = "message: "s + CTransport::kCannotConnect;

// A session fixture for Telnet: the screen is read while the I/O thread waits for the views
// (at every notification), so the test's thread can look at it at any time.
struct TelnetSession : SessionFixture {
    TelnetSession()
    {
        // Only the notifications of a delivery come while the I/O thread waits.
        view.onNotify = [this] {
            const std::string& event = view.events.back();
            if (event == "cursor" || event == "history" || event.starts_with("rows "))
                m_rows = ReadRows();
        };
    }

    struct Target {
        Target(std::string host, int port, std::string proxy = {}, int proxyPort = 0)
            : host(std::move(host)), port(port), proxy(std::move(proxy)), proxyPort(proxyPort)
        {
        }
        std::string host;
        int port;
        std::string proxy;   // none when empty
        int proxyPort;
    };

    bool Connect(const Target& target, const TerminalFixture::IntSettings& ints = {})
    {
        CSettings& settings = doc.Settings();
        settings.SetString(Setting::HostName, target.host);
        settings.SetInt(Setting::Port, target.port);
        settings.SetString(Setting::Proxy, target.proxy);
        settings.SetInt(Setting::Speed, target.proxyPort);
        return Open(HOST_TELNET, ints);
    }

    CTelnetTransport& Telnet() { return dynamic_cast<CTelnetTransport&>(*doc.Transport()); }

    // Runs the UI thread until a row of the screen reads `row` (trailing spaces aside); false
    // when the connection ended first.
    bool WaitForRow(const std::string& row)
    {
        RunUntil([&] { return HasRow(row) || doc.ConnectionState() == TransportState::Closed; });
        return HasRow(row);
    }
    bool HasRow(const std::string& row) const { return std::find(m_rows.begin(), m_rows.end(), row) != m_rows.end(); }
    bool WaitForPrompt() { return WaitForRow(TelnetPeer::kShellPrompt); }
    void TypeLine(const std::string& line) { doc.Send(line + "\r"); }
    bool WaitUntilEnded()
    {
        return RunUntil([&] { return doc.ConnectionState() == TransportState::Closed; });
    }

private:
    std::vector<std::string> ReadRows()
    {
        std::vector<std::string> rows;
        for (int r = 0; r < doc.Settings().GetInt(Setting::Lines); ++r)
            rows.push_back(Row(r));
        return rows;
    }

    std::vector<std::string> m_rows;   // UI thread
};

// A port on which nothing listens.
int ClosedPort(int family)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    socklen_t length = sizeof address;
    address.sin6_family = static_cast<sa_family_t>(family);
    if (family == AF_INET6) {
        address.sin6_addr = in6addr_loopback;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *v4;
    }
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin6_port);
}

// A listening socket on 127.0.0.1 for hosts played by the test itself.
struct Listener {
    explicit Listener(int backlog = 8) : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), length);
        listen(fd, backlog);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
    int fd;
    int port = 0;
};

// ---------------------------------------------------------------------------------------
// Real telnet daemons

struct RoundTripCase {
    const char* name;
    const char* daemon;
    TelnetPeer::Family family;
    const char* host;
};

// A shell command and its answer; then the host ends the session, which is no failure.
TEST(TelnetDaemon, ShellCommandRoundTrip)
{
    HangGuard guard("round trip");
    const RoundTripCase cases[] = {
        {"busybox over IPv4", "busybox", TelnetPeer::Family::IPv4, "127.0.0.1"},
        {"inetutils over IPv4", "inetutils", TelnetPeer::Family::IPv4, "127.0.0.1"},
        {"busybox over IPv6", "busybox", TelnetPeer::Family::IPv6, "::1"},
        {"inetutils over IPv6", "inetutils", TelnetPeer::Family::IPv6, "::1"},
        {"busybox by name", "busybox", TelnetPeer::Family::IPv4, "localhost"},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetPeer peer(c.daemon, c.family);
        ASSERT_EQ(peer.Error(), "");
        TelnetSession s;
        ASSERT_TRUE(s.Connect({c.host, peer.Port()}));
        EXPECT_EQ(s.Telnet().GetName(s.doc.Settings()), c.host);
        ASSERT_TRUE(s.WaitForPrompt());
        s.TypeLine("echo R=$((6*7))");
        ASSERT_TRUE(s.WaitForRow("R=42"));
        EXPECT_EQ(s.doc.ConnectionState(), TransportState::Connected);
        s.TypeLine("exit");
        ASSERT_TRUE(s.WaitUntilEnded());
        EXPECT_TRUE(s.prompt.Shown().empty());
        EXPECT_TRUE(s.RunUntil([&] { return s.view.Saw("connection 1"); }));
    }
}

struct NegotiationCase {
    const char* daemon;
    std::vector<std::string> trace;   // the "<OP verb option>" entries of the debug capture
    const char* shellSees;            // `stty size` and $TERM on the host
};

std::vector<std::string> OptionTrace(const std::string& capture)
{
    static const std::regex kOption("<OP [0-9]+ [0-9]+>");
    std::vector<std::string> trace;
    for (auto it = std::sregex_iterator(capture.begin(), capture.end(), kOption); it != std::sregex_iterator(); ++it)
        trace.push_back(it->str());
    return trace;
}

// What each daemon asks for, in order, as the debug capture records it, and what its shell
// learns: the window size from NAWS, the terminal type (TermID 1, "vt320") from
// TERMINAL-TYPE. busybox never asks for the terminal type. Both end up echoing themselves.
TEST(TelnetDaemon, NegotiationAsObserved)
{
    HangGuard guard("negotiation");
    const NegotiationCase cases[] = {
        {"busybox", {"<OP 253 1>", "<OP 253 31>", "<OP 251 1>", "<OP 251 3>"}, "S=36 132 T="},
        {"inetutils",
         {"<OP 251 37>", "<OP 251 38>", "<OP 253 24>", "<OP 253 32>", "<OP 253 35>", "<OP 253 39>", "<OP 253 36>",
          "<OP 251 3>", "<OP 253 1>", "<OP 253 34>", "<OP 253 31>", "<OP 251 5>", "<OP 253 33>", "<OP 254 1>",
          "<OP 251 1>", "<OP 253 6>", "<OP 253 0>", "<OP 251 3>"},
         "S=36 132 T=vt320"},
    };
    for (const NegotiationCase& c : cases) {
        SCOPED_TRACE(c.daemon);
        TelnetPeer peer(c.daemon);
        ASSERT_EQ(peer.Error(), "");
        TempFolder folder;
        TelnetSession s;
        s.doc.Settings().SetInt(Setting::CaptureDebug, 1);
        CCapture capture(s.doc.Settings());
        ASSERT_EQ(capture.Start(folder / "capture.txt", s.prompt), CCapture::StartResult::Started);
        s.doc.SetCapture(&capture);
        ASSERT_TRUE(s.Connect({"127.0.0.1", peer.Port()},
                              {{Setting::TermID, 1}, {Setting::Columns, 132}, {Setting::Lines, 36}}));
        ASSERT_TRUE(s.WaitForPrompt());
        s.TypeLine("echo S=$(stty size) T=$TERM");
        EXPECT_TRUE(s.WaitForRow(c.shellSees));
        s.doc.Disconnect(false);
        s.doc.SetCapture(nullptr);
        capture.Stop();
        EXPECT_EQ(OptionTrace(ReadWholeFile(folder / "capture.txt")), c.trace);
        EXPECT_EQ(s.doc.Settings().GetInt(Setting::LocalEcho), 0);
    }
}

// Keeps the exact bytes received while it is installed, and counts the drained notices.
class ByteTransfer : public ITransfer {
public:
    bool Finished() const override { return false; }
    void Receive(const uint8_t* bytes, size_t n) override
    {
        std::lock_guard lock(m_mutex);
        m_bytes.append(reinterpret_cast<const char*>(bytes), n);
    }
    void Cancel() override {}
    void OutputDrained() override { ++drained; }

    std::string Bytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }
    std::atomic<int> drained{0};

private:
    mutable std::mutex m_mutex;
    std::string m_bytes;
};

// Byte 255 from the host arrives as one byte (printf sends one), and byte 255 sent reaches
// the host as one byte (od shows what it got; the terminal line is raw meanwhile, since a
// line editor may take 255 for a key of its own). A transfer takes the received bytes as
// they are, and the writes are made as a transfer makes them.
TEST(TelnetDaemon, Byte255TravelsIntactBothWays)
{
    HangGuard guard("byte 255");
    for (const char* daemon : {"busybox", "inetutils"}) {
        SCOPED_TRACE(daemon);
        TelnetPeer peer(daemon);
        ASSERT_EQ(peer.Error(), "");
        TelnetSession s;
        ASSERT_TRUE(s.Connect({"127.0.0.1", peer.Port()}));
        ASSERT_TRUE(s.WaitForPrompt());
        auto transfer = std::make_unique<ByteTransfer>();
        ByteTransfer& received = *transfer;
        s.doc.SetTransfer(std::move(transfer));
        const auto write = [&](const std::string& bytes) {
            return s.doc.Transport()->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        };
        const auto arrived = [&](const std::string& part) {
            return s.RunUntil([&] { return received.Bytes().find(part) != std::string::npos; });
        };
        // "R$((1))AW" shows "R1AW" only once the line is raw.
        ASSERT_TRUE(write("printf 'A\\377B\\n'; stty raw -echo; echo R$((1))AW; head -c 3 | od -An -tx1; stty sane\r"));
        EXPECT_TRUE(arrived("A\xff" "B\r\n")) << received.Bytes();
        ASSERT_TRUE(arrived("R1AW")) << received.Bytes();
        ASSERT_TRUE(write("X\xffY"));
        EXPECT_TRUE(arrived("58 ff 59")) << received.Bytes();
        EXPECT_GE(received.drained.load(), 1);
        s.doc.Disconnect(false);
    }
}

// ---------------------------------------------------------------------------------------
// The Telnet proxy

// Nothing is sent before the proxy's greeting, which is shown; then exactly the request line
// "host port\n", and the proxy relays to the daemon.
TEST(TelnetProxy, GreetingThenOneRequestLineThenRelay)
{
    HangGuard guard("proxy");
    TelnetPeer daemon("inetutils");
    TelnetPeer proxy("proxy");
    ASSERT_EQ(daemon.Error(), "");
    ASSERT_EQ(proxy.Error(), "");
    TelnetSession s;
    ASSERT_TRUE(s.Connect({"127.0.0.1", daemon.Port(), "127.0.0.1", proxy.Port()}));
    ASSERT_TRUE(s.WaitForPrompt());
    EXPECT_TRUE(s.HasRow("Test proxy ready"));
    s.TypeLine("echo R=$((6*7))");
    ASSERT_TRUE(s.WaitForRow("R=42"));
    EXPECT_EQ(proxy.Requests(), "request 127.0.0.1 " + std::to_string(daemon.Port()) + "\n");
    s.doc.Disconnect(false);
}

// ---------------------------------------------------------------------------------------
// Hosts played by the test: exact bytes each way

struct StreamCase {
    const char* name;
    std::string hostSends;   // then the host waits for the client to end
    const char* row;         // shown once all has arrived
    std::string answers;     // everything the client sent
};

TEST(TelnetHost, ChosenByteStreams)
{
    HangGuard guard("byte streams");
    const StreamCase cases[] = {
        {"terminal type asked", "\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0ready"s, "ready",
         "\xff\xfb\x18\xff\xfa\x18\x00vt220\xff\xf0"s},
        {"window size asked", "\xff\xfd\x1fready"s, "ready", "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s},
        {"other options refused", "\xff\xfd\x03\xff\xfb\x05\xff\xfc\x06ready"s, "ready", "\xff\xfc\x03\xff\xfe\x05"s},
        {"overlong subnegotiation dropped",
         "\xff\xfa\x18\x01"s + std::string(100000, 'x') + "\xff\xf0\xff\xfa\x18\x01\xff\xf0ready"s, "ready",
         "\xff\xfa\x18\x00vt220\xff\xf0"s},
        {"commands split by CR NUL and IAC IAC", "a\r\0\xff\xff\xff\xf1\r\nready"s, "ready", ""s},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        Listener listener;
        std::string answers;
        std::thread host([&] {
            const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            send(fd, c.hostSends.data(), c.hostSends.size(), MSG_NOSIGNAL);
            char buffer[4096];
            for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answers.append(buffer, static_cast<size_t>(n));
            close(fd);
        });
        TelnetSession s;
        ASSERT_TRUE(s.Connect({"127.0.0.1", listener.port}));
        EXPECT_TRUE(s.WaitForRow(c.row));
        s.doc.Disconnect(false);
        host.join();
        EXPECT_EQ(answers, c.answers);
    }
}

struct WriteCase {
    const char* name;
    std::string written;
};

// What is written reaches the host with every 255 doubled, also across the blocks in which
// long writes are doubled, and nothing else changed.
TEST(TelnetHost, WritesDoubleEvery255)
{
    HangGuard guard("writes");
    std::string mixed;
    for (size_t i = 0; i < 3 * CTelnetTransport::kWriteBlock + 17; ++i)
        mixed += static_cast<char>(i % 3 == 0 ? 0xff : i % 256);
    const WriteCase cases[] = {
        {"no 255", "plain\r\0text\r\n"s},
        {"one 255", "a\xff" "b"s},
        {"only 255s, several blocks", std::string(2 * CTelnetTransport::kWriteBlock + 1, '\xff')},
        {"mixed, several blocks", mixed},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Listener listener;
        std::string arrived;
        std::thread host([&] {
            const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            char buffer[4096];
            for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
                arrived.append(buffer, static_cast<size_t>(n));
            close(fd);
        });
        TelnetSession s;
        EXPECT_TRUE(s.Connect({"127.0.0.1", listener.port}));
        EXPECT_TRUE(s.RunUntil([&] { return s.doc.ConnectionState() == TransportState::Connected; }));
        EXPECT_TRUE(s.doc.Send(c.written));
        s.doc.Disconnect(false);
        host.join();
        std::string doubled;
        for (const char b : c.written)
            doubled += b == '\xff' ? "\xff\xff"s : std::string(1, b);
        EXPECT_TRUE(arrived == doubled) << arrived.size() << " bytes, not " << doubled.size();
    }
}

// With "Local" set nothing typed leaves; what is typed afterwards arrives in order, so the
// host would have shown the first command first.
TEST(TelnetHost, LocalSendsNothing)
{
    HangGuard guard("local");
    TelnetPeer peer("busybox");
    ASSERT_EQ(peer.Error(), "");
    TelnetSession s;
    ASSERT_TRUE(s.Connect({"127.0.0.1", peer.Port()}, {{Setting::Local, 1}}));
    ASSERT_TRUE(s.WaitForPrompt());
    EXPECT_TRUE(s.doc.Send("echo R=$((6*7))\r"));
    s.doc.Settings().SetInt(Setting::Local, 0);
    s.TypeLine("echo Q=$((2*3))");
    ASSERT_TRUE(s.WaitForRow("Q=6"));
    EXPECT_FALSE(s.HasRow("R=42"));
    s.doc.Disconnect(false);
}

TEST(TelnetHost, ChangedSettingsAskForARestart)
{
    HangGuard guard("settings");
    TelnetPeer peer("busybox");
    ASSERT_EQ(peer.Error(), "");
    TelnetSession s;
    ASSERT_TRUE(s.Connect({"127.0.0.1", peer.Port()}));
    ASSERT_TRUE(s.WaitForPrompt());
    s.Edit([](CSettings& edited) { edited.SetString(Setting::HostName, "elsewhere"); });
    EXPECT_EQ(s.prompt.Shown(), std::vector<std::string>{"message: "s + CTransport::kRestartNeeded});
    EXPECT_EQ(s.doc.ConnectionState(), TransportState::Connected);
    s.doc.Disconnect(false);
}

// ---------------------------------------------------------------------------------------
// Connections that fail or never come up

struct FailureCase {
    const char* name;
    TelnetSession::Target target;
    int error;
};

TEST(TelnetConnect, FailuresShowTheMessage)
{
    HangGuard guard("failures");
    const int closed4 = ClosedPort(AF_INET);
    const int closed6 = ClosedPort(AF_INET6);
    // A name with a space is no host name: it fails without asking any name server.
    const FailureCase cases[] = {
        {"refused", {"127.0.0.1", closed4}, ECONNREFUSED},
        {"refused over IPv6", {"::1", closed6}, ECONNREFUSED},
        {"name does not resolve", {"no such host", 23}, EINVAL},
        {"proxy refused", {"127.0.0.1", 23, "127.0.0.1", closed4}, ECONNREFUSED},
        {"proxy name does not resolve", {"127.0.0.1", 23, "no such proxy", 23}, EINVAL},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetSession s;
        ASSERT_TRUE(s.Connect(c.target));
        ASSERT_TRUE(s.WaitUntilEnded());
        EXPECT_EQ(s.Telnet().LastConnectError(), c.error);
        EXPECT_TRUE(s.RunUntil([&] { return s.view.Saw("connection 1"); }));
        EXPECT_EQ(s.prompt.Shown(), std::vector<std::string>{kCannotConnect});
    }
}

// A listener whose queue of connections is full drops further connection requests, so a
// connect to it never completes: one filler connection fills a queue of length 0.
struct FullListener : Listener {
    FullListener() : Listener(0), filler(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~FullListener() { close(filler); }
    int filler;
};

// Stopping a connection that waits for its peer returns at once and shows no message, both
// while the connect itself waits and while a proxy keeps its greeting back.
TEST(TelnetConnect, StopWhileConnectingReturnsAtOnce)
{
    HangGuard guard("stop while connecting", std::chrono::seconds(30));
    {
        SCOPED_TRACE("the peer never completes the connect");
        FullListener peer;
        TelnetSession s;
        ASSERT_TRUE(s.Connect({"127.0.0.1", peer.port}));
        EXPECT_EQ(s.doc.ConnectionState(), TransportState::Connecting);
        EXPECT_TRUE(s.doc.Disconnect(false));
        EXPECT_EQ(s.doc.ConnectionState(), TransportState::Closed);
        EXPECT_TRUE(s.prompt.Shown().empty());
    }
    {
        SCOPED_TRACE("the proxy never greets");
        Listener proxy;
        TelnetSession s;
        ASSERT_TRUE(s.Connect({"127.0.0.1", 23, "127.0.0.1", proxy.port}));
        const int accepted = accept4(proxy.fd, nullptr, nullptr, SOCK_CLOEXEC);
        EXPECT_EQ(s.doc.ConnectionState(), TransportState::Connecting);
        EXPECT_TRUE(s.doc.Disconnect(false));
        EXPECT_EQ(s.doc.ConnectionState(), TransportState::Closed);
        EXPECT_TRUE(s.prompt.Shown().empty());
        char buffer[64];
        EXPECT_EQ(recv(accepted, buffer, sizeof buffer, 0), 0);   // nothing came before the end
        close(accepted);
    }
}

// A proxy that ends the connection instead of greeting has failed it, and is told nothing.
TEST(TelnetConnect, ProxyThatEndsBeforeItsGreetingFails)
{
    HangGuard guard("proxy ends");
    Listener proxy;
    std::string told;
    std::thread ending([&] {
        const int fd = accept4(proxy.fd, nullptr, nullptr, SOCK_CLOEXEC);
        shutdown(fd, SHUT_WR);
        char buffer[64];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            told.append(buffer, static_cast<size_t>(n));
        close(fd);
    });
    TelnetSession s;
    ASSERT_TRUE(s.Connect({"127.0.0.1", 23, "127.0.0.1", proxy.port}));
    ASSERT_TRUE(s.WaitUntilEnded());
    ending.join();
    EXPECT_EQ(told, "");
    EXPECT_TRUE(s.RunUntil([&] { return s.view.Saw("connection 1"); }));
    EXPECT_EQ(s.prompt.Shown(), std::vector<std::string>{kCannotConnect});
}

// Typing while the connection is being made fails the write, which stops the attempt.
TEST(TelnetConnect, TypingWhileConnectingStopsTheAttempt)
{
    HangGuard guard("typing while connecting", std::chrono::seconds(30));
    Listener proxy;
    TelnetSession s;
    ASSERT_TRUE(s.Connect({"127.0.0.1", 23, "127.0.0.1", proxy.port}));
    EXPECT_FALSE(s.doc.Send("x"));
    EXPECT_EQ(s.doc.ConnectionState(), TransportState::Closed);
    EXPECT_TRUE(s.prompt.Shown().empty());
}

} // namespace
