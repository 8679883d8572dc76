// The Telnet connection against real peers on the loopback address: busybox's and inetutils'
// telnetd (a shell command's round trip by IPv4, IPv6 and name; the client's answers to
// whatever each daemon asks, seen through a relay, in the debug capture and from the shell;
// byte 255 both ways), a Telnet proxy, hosts that send chosen byte streams, connections that
// fail, and stopping a connection that never comes up.

#include "HangGuard.h"
#include "LoopbackListener.h"
#include "RunProcess.h"
#include "SessionFixture.h"
#include "TelnetPeer.h"
#include "TempFolder.h"

#include "session/CCapture.h"
#include "transport/CTelnetFilter.h"
#include "transport/CTelnetTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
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
        EXPECT_TRUE(s.RunUntil([&] { return s.view.Saw("connection Closed"); }));
    }
}

// Stands between the client and a peer on 127.0.0.1 and keeps what each side sent, for one
// connection. The relay thread ends when either side closes (or the relay goes).
class RecordingRelay {
public:
    explicit RecordingRelay(int peerPort) : m_peerPort(peerPort), m_thread([this] { Relay(); }) {}
    ~RecordingRelay() { Finish(); }
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    int Port() const { return m_listener.Port(); }
    // Waits until the connection has ended; then fromClient and fromPeer are complete.
    void Finish()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::string fromClient;
    std::string fromPeer;

private:
    // Accepts the client, connects to the peer, and copies both ways until one side closes.
    void Relay()
    {
        const int client = Accept();
        if (client < 0)
            return;
        const int peer = ConnectLoopback(m_peerPort);
        if (peer >= 0) {
            pollfd fds[] = {{client, POLLIN, 0}, {peer, POLLIN, 0}};
            while (poll(fds, 2, -1) > 0 && Copy(fds[0], peer, fromClient) && Copy(fds[1], client, fromPeer)) {
            }
        }
        close(peer);
        close(client);
    }

    // The client's connection, or -1 when the relay stops first.
    int Accept()
    {
        pollfd listening = {m_listener.Descriptor(), POLLIN, 0};
        while (!m_stop) {
            if (poll(&listening, 1, 50) > 0)
                return m_listener.Accept();
        }
        return -1;
    }

    // Passes on what `from` has to read; false once it has closed.
    static bool Copy(const pollfd& from, int to, std::string& record)
    {
        if (from.revents == 0)
            return true;
        char buffer[4096];
        const ssize_t n = recv(from.fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        record.append(buffer, static_cast<size_t>(n));
        return send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
    }

    LoopbackListener m_listener;
    const int m_peerPort;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// An option command of a Telnet stream: verb (WILL, WONT, DO, DONT) and option.
using OptionCommand = std::pair<uint8_t, uint8_t>;

// The option commands in a Telnet stream, in order; data, other commands and
// subnegotiations are passed over.
std::vector<OptionCommand> OptionCommands(const std::string& stream)
{
    std::vector<OptionCommand> commands;
    bool inSubnegotiation = false;
    for (size_t i = 0; i + 1 < stream.size(); ++i) {
        if (static_cast<uint8_t>(stream[i]) != TELNET_IAC)
            continue;
        const auto command = static_cast<uint8_t>(stream[++i]);
        if (command == TELNET_SB || command == TELNET_SE)
            inSubnegotiation = command == TELNET_SB;
        else if (!inSubnegotiation && command >= TELNET_WILL && command <= TELNET_DONT && i + 1 < stream.size())
            commands.emplace_back(command, static_cast<uint8_t>(stream[++i]));
    }
    return commands;
}

// What the client must answer to a request of the host: it offers TERMINAL-TYPE and NAWS when
// asked, and refuses every other option (DO with WONT, WILL with DONT). ECHO follows the host
// and is checked by its outcome; the end of a request (WONT, DONT) needs no answer.
std::optional<OptionCommand> RequiredAnswer(const OptionCommand& request)
{
    const auto [verb, option] = request;
    if (option == TELOPT_ECHO || verb == TELNET_WONT || verb == TELNET_DONT)
        return std::nullopt;
    if (verb == TELNET_DO && (option == TELOPT_TERMINAL_TYPE || option == TELOPT_NAWS))
        return OptionCommand{TELNET_WILL, option};
    return OptionCommand{verb == TELNET_DO ? TELNET_WONT : TELNET_DONT, option};
}

// The entries "<OP verb option>" of the debug capture.
std::vector<std::string> OptionTrace(const std::string& capture)
{
    static const std::regex kOption("<OP [0-9]+ [0-9]+>");
    std::vector<std::string> trace;
    for (auto it = std::sregex_iterator(capture.begin(), capture.end(), kOption); it != std::sregex_iterator(); ++it)
        trace.push_back(it->str());
    return trace;
}

std::vector<std::string> AsTrace(const std::vector<OptionCommand>& commands)
{
    std::vector<std::string> trace;
    for (const auto& [verb, option] : commands)
        trace.push_back("<OP " + std::to_string(verb) + " " + std::to_string(option) + ">");
    return trace;
}

bool Contains(const std::vector<OptionCommand>& commands, const OptionCommand& command)
{
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// Whatever each daemon asks for, and in whatever order: the client answers every request as
// it must, starts no negotiation of its own, and the shell learns the window size from NAWS
// and, when the daemon asks for it, the terminal type (TermID 1, "vt320"). The daemon echoes
// in the end. The debug capture records every option command received, in order.
TEST(TelnetDaemon, AnswersEveryRequestOfTheDaemon)
{
    HangGuard guard("negotiation");
    for (const char* daemon : {"busybox", "inetutils"}) {
        SCOPED_TRACE(daemon);
        TelnetPeer peer(daemon);
        ASSERT_EQ(peer.Error(), "");
        RecordingRelay relay(peer.Port());
        TempFolder folder;
        TelnetSession s;
        s.doc.Settings().SetInt(Setting::CaptureDebug, 1);
        CCapture capture(s.doc.Settings());
        ASSERT_EQ(capture.Start(folder / "capture.txt", s.prompt), CCapture::StartResult::Started);
        s.doc.SetCapture(&capture);
        ASSERT_TRUE(s.Connect({"127.0.0.1", relay.Port()},
                              {{Setting::TermID, 1}, {Setting::Columns, 132}, {Setting::Lines, 36}}));
        ASSERT_TRUE(s.WaitForPrompt());
        s.TypeLine("echo S=$(stty size) T=$TERM");
        const std::string sized = "S=36 132 T=";
        ASSERT_TRUE(s.RunUntil([&] { return s.HasRow(sized) || s.HasRow(sized + "vt320"); }));
        s.doc.Disconnect(false);
        s.doc.SetCapture(nullptr);
        capture.Stop();
        relay.Finish();

        const std::vector<OptionCommand> requests = OptionCommands(relay.fromPeer);
        const std::vector<OptionCommand> answers = OptionCommands(relay.fromClient);
        ASSERT_FALSE(requests.empty());
        for (const OptionCommand& request : requests) {
            if (const std::optional<OptionCommand> answer = RequiredAnswer(request)) {
                EXPECT_TRUE(Contains(answers, *answer)) << AsTrace({request})[0] << " unanswered";
            }
        }
        for (const auto& [verb, option] : answers) {
            const bool asked = std::any_of(requests.begin(), requests.end(),
                                           [option = option](const OptionCommand& r) { return r.second == option; });
            EXPECT_TRUE(asked) << "the client negotiated option " << int(option) << " unasked";
        }
        const bool askedType = Contains(requests, {TELNET_DO, TELOPT_TERMINAL_TYPE});
        EXPECT_TRUE(s.HasRow(sized + (askedType ? "vt320" : "")));
        EXPECT_EQ(OptionTrace(ReadWholeFile(folder / "capture.txt")), AsTrace(requests));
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
        LoopbackListener listener;
        std::string answers;
        std::thread host([&] {
            const int fd = listener.Accept();
            send(fd, c.hostSends.data(), c.hostSends.size(), MSG_NOSIGNAL);
            char buffer[4096];
            for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answers.append(buffer, static_cast<size_t>(n));
            close(fd);
        });
        TelnetSession s;
        ASSERT_TRUE(s.Connect({"127.0.0.1", listener.Port()}));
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
        LoopbackListener listener;
        std::string arrived;
        std::thread host([&] {
            const int fd = listener.Accept();
            char buffer[4096];
            for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
                arrived.append(buffer, static_cast<size_t>(n));
            close(fd);
        });
        TelnetSession s;
        EXPECT_TRUE(s.Connect({"127.0.0.1", listener.Port()}));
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
    const int closed4 = FreeLoopbackPort(AF_INET);
    const int closed6 = FreeLoopbackPort(AF_INET6);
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
        EXPECT_TRUE(s.RunUntil([&] { return s.view.Saw("connection Closed"); }));
        EXPECT_EQ(s.prompt.Shown(), std::vector<std::string>{kCannotConnect});
    }
}

// Stopping a connection that waits for its peer returns at once and shows no message, both
// while the connect itself waits and while a proxy keeps its greeting back.
TEST(TelnetConnect, StopWhileConnectingReturnsAtOnce)
{
    HangGuard guard("stop while connecting", std::chrono::seconds(30));
    {
        SCOPED_TRACE("the peer never completes the connect");
        FullLoopbackListener peer;
        TelnetSession s;
        ASSERT_TRUE(s.Connect({"127.0.0.1", peer.Port()}));
        EXPECT_EQ(s.doc.ConnectionState(), TransportState::Connecting);
        EXPECT_TRUE(s.doc.Disconnect(false));
        EXPECT_EQ(s.doc.ConnectionState(), TransportState::Closed);
        EXPECT_TRUE(s.prompt.Shown().empty());
    }
    {
        SCOPED_TRACE("the proxy never greets");
        LoopbackListener proxy;
        TelnetSession s;
        ASSERT_TRUE(s.Connect({"127.0.0.1", 23, "127.0.0.1", proxy.Port()}));
        const int accepted = proxy.Accept();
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
    LoopbackListener proxy;
    std::string told;
    std::thread ending([&] {
        const int fd = proxy.Accept();
        shutdown(fd, SHUT_WR);
        char buffer[64];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            told.append(buffer, static_cast<size_t>(n));
        close(fd);
    });
    TelnetSession s;
    ASSERT_TRUE(s.Connect({"127.0.0.1", 23, "127.0.0.1", proxy.Port()}));
    ASSERT_TRUE(s.WaitUntilEnded());
    ending.join();
    EXPECT_EQ(told, "");
    EXPECT_TRUE(s.RunUntil([&] { return s.view.Saw("connection Closed"); }));
    EXPECT_EQ(s.prompt.Shown(), std::vector<std::string>{kCannotConnect});
}

// Typing while the connection is being made fails the write, which stops the attempt.
TEST(TelnetConnect, TypingWhileConnectingStopsTheAttempt)
{
    HangGuard guard("typing while connecting", std::chrono::seconds(30));
    LoopbackListener proxy;
    TelnetSession s;
    ASSERT_TRUE(s.Connect({"127.0.0.1", 23, "127.0.0.1", proxy.Port()}));
    EXPECT_FALSE(s.doc.Send("x"));
    EXPECT_EQ(s.doc.ConnectionState(), TransportState::Closed);
    EXPECT_TRUE(s.prompt.Shown().empty());
}

} // namespace
