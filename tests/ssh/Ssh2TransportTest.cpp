// The SSH2 connection (CSsh2Transport) against OpenSSH's sshd on loopback, with a session
// site of its own that hashes what the host sends: a 1 MB paste reaches the host whole (the
// host's hash of what it read), 100 MB of shell output reaches the session whole and in
// order, and a byte of the server's encrypted stream flipped on the way by a proxy ends the
// connection with the integrity error instead of a hang.

#include "HangGuard.h"
#include "LineSite.h"
#include "LoopbackListener.h"
#include "SshPeer.h"
#include "TempFolder.h"

#include "settings/CSettings.h"
#include "ssh/CSsh2Transport.h"
#include "ssh/CSshError.h"
#include "ssh/SshStoredPassword.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string HexOf(CryptoPP::SHA1& hash)
{
    std::string digest(CryptoPP::SHA1::DIGESTSIZE, '\0');
    hash.Final(reinterpret_cast<CryptoPP::byte*>(digest.data()));
    std::string hex;
    CryptoPP::StringSource(digest, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false));
    return hex;
}

// What the host sends: kept as text, except for a counted section: once the marker has come,
// the next `length` bytes go into a hash instead. I/O thread (the state lock held) and the
// test's thread.
class CReceived {
public:
    void CountAfter(std::string marker, size_t length)
    {
        std::lock_guard lock(m_mutex);
        m_marker = std::move(marker);
        m_left = length;
        m_counting = false;
        m_hash.Restart();
        m_digest.clear();
    }

    void Take(const uint8_t* bytes, size_t n)
    {
        std::lock_guard lock(m_mutex);
        while (n > 0) {
            if (m_counting) {
                const size_t counted = std::min(n, m_left);
                m_hash.Update(bytes, counted);
                bytes += counted;
                n -= counted;
                m_left -= counted;
                if (m_left == 0) {
                    m_counting = false;
                    m_digest = HexOf(m_hash);
                }
                continue;
            }
            m_text.push_back(static_cast<char>(*bytes++));
            --n;
            if (!m_marker.empty() && m_text.ends_with(m_marker)) {
                m_marker.clear();
                m_counting = m_left > 0;
            }
        }
    }

    bool Contains(std::string_view part) const
    {
        std::lock_guard lock(m_mutex);
        return m_text.find(part) != std::string::npos;
    }
    // The hash of the counted section once it has all come, else empty.
    std::string Digest() const
    {
        std::lock_guard lock(m_mutex);
        return m_digest;
    }
    std::string Text() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
    std::string m_marker;
    size_t m_left = 0;
    bool m_counting = false;
    CryptoPP::SHA1 m_hash;
    std::string m_digest;
};

// A session for one SSH2 connection to 127.0.0.1:`port` as the test user; the test's thread
// is its UI thread. It stops the connection itself, before its own part is destroyed, so
// that the I/O thread never calls a site that is half gone.
class CSshSite final : public LineSite<CSsh2Transport, CReceived> {
public:
    explicit CSshSite(int port)
    {
        Settings().SetInt(Setting::HostType, HOST_SSH2);
        Settings().SetString(Setting::HostName, "127.0.0.1");
        Settings().SetInt(Setting::Port, port);
        Settings().SetString(Setting::SshUser, SshPeer::kUser);
        Settings().SetString(Setting::SshPassword, EncodeStoredPassword(SshPeer::kPassword));
        ScriptedPrompt().Queue(PromptAnswer::Ok);   // the host key, the first time
        Start();
    }
    ~CSshSite() override { Line().Stop(); }

    CSsh2Transport& Transport() { return Line(); }
    bool Send(std::string_view text) { return Line().Send(text); }
};

// A relay between one client and the server at `serverPort` that can flip the last byte of
// the next piece the server sends: on loopback a piece is what the server wrote, whole
// packets, so the byte is a MAC's.
class CTamperingProxy {
public:
    explicit CTamperingProxy(int serverPort) : m_serverPort(serverPort), m_thread([this] { Relay(); }) {}
    ~CTamperingProxy()
    {
        m_stopping = true;
        if (!m_accepted)   // releases the accept of a client that never came
            close(ConnectLoopback(m_listener.Port()));
        m_thread.join();
    }

    int Port() const { return m_listener.Port(); }
    void FlipNextServerByte() { m_flip = true; }

private:
    void Relay()
    {
        const int client = m_listener.Accept();
        m_accepted = true;
        const int server = ConnectLoopback(m_serverPort);
        Pass(client, server);
        close(server);
        close(client);
    }

    void Pass(int client, int server)
    {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!m_stopping) {
            if (poll(ends, 2, 50) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[65536];
                const ssize_t n = recv(ends[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                if (ends[i].fd == server && m_flip.exchange(false))
                    buffer[n - 1] ^= 0x01;
                if (send(ends[1 - i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
                    return;
            }
        }
    }

    LoopbackListener m_listener;
    int m_serverPort;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_accepted{false};
    std::atomic<bool> m_flip{false};
    std::thread m_thread;
};

// Commands that make the host's terminal pass bytes unchanged both ways and then print a
// marker made of control bytes, which the echo of the command line does not contain.
const std::string kRawThenMarker = "stty raw -echo; printf '\\001M\\001'; ";
const std::string kMarker = "\x01M\x01";

// One server and one key store for every test here: the host key is accepted once. The home
// folder (~/.ssh) is the test's too.
class Ssh2TransportTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = new TempFolder;
        setenv("BRINDLARK_HOME", s_home->Path().c_str(), 1);
        setenv("HOME", s_home->Path().c_str(), 1);
        if (SshPeer::Installed() && SshPeer::CanLogIn())
            s_peer = new SshPeer("aes128-cbc");
    }
    static void TearDownTestSuite()
    {
        delete s_peer;
        delete s_home;
    }
    void SetUp() override
    {
        if (!s_peer)
            GTEST_SKIP() << "needs sshd and root for the test user";
        ASSERT_EQ(s_peer->Error(), "");
    }

    // Logs in and waits for the shell's prompt.
    static void OpenShell(CSshSite& site)
    {
        ASSERT_TRUE(site.RunUntil([&] { return site.Received().Contains("peer> ") || site.Ended(); }));
        ASSERT_FALSE(site.Ended()) << site.Messages() << s_peer->Log();
    }

    static TempFolder* s_home;
    static SshPeer* s_peer;
};

TempFolder* Ssh2TransportTest::s_home = nullptr;
SshPeer* Ssh2TransportTest::s_peer = nullptr;

TEST_F(Ssh2TransportTest, PasteOfOneMegabyteReachesTheHostWhole)
{
    HangGuard guard("1 MB paste");
    constexpr size_t kSize = 1 << 20;
    std::string paste(kSize, '\0');
    std::mt19937 random(42);
    for (char& c : paste)
        c = static_cast<char>(random());
    CryptoPP::SHA1 hash;
    hash.Update(reinterpret_cast<const uint8_t*>(paste.data()), paste.size());
    const std::string expected = HexOf(hash) + "  -";

    CSshSite site(s_peer->Port());
    OpenShell(site);
    ASSERT_TRUE(site.Send(kRawThenMarker + "head -c " + std::to_string(kSize) + " | sha1sum; stty sane\r"));
    ASSERT_TRUE(site.RunUntil([&] { return site.Received().Contains(kMarker); })) << site.Received().Text();
    ASSERT_TRUE(site.Send(paste));
    EXPECT_TRUE(site.RunUntil([&] { return site.Received().Contains(expected) || site.Ended(); }))
        << "expected " << expected << " in\n" << site.Received().Text();
}

// The host prints the numbers 1 to kLast, a line each; the session gets exactly those bytes.
TEST_F(Ssh2TransportTest, HundredMegabytesOfOutputArriveWholeAndInOrder)
{
    HangGuard guard("100 MB of output");
    constexpr uint32_t kLast = 12'000'000;
    CryptoPP::SHA1 hash;
    size_t size = 0;
    std::string block;
    for (uint32_t i = 1; i <= kLast; ++i) {
        char digits[12];
        char* end = std::to_chars(digits, digits + sizeof digits, i).ptr;
        *end++ = '\n';
        block.append(digits, end);
        if (block.size() >= 65536 || i == kLast) {
            hash.Update(reinterpret_cast<const uint8_t*>(block.data()), block.size());
            size += block.size();
            block.clear();
        }
    }
    const std::string expected = HexOf(hash);

    CSshSite site(s_peer->Port());
    OpenShell(site);
    site.Received().CountAfter(kMarker, size);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(site.Send(kRawThenMarker + "seq 1 " + std::to_string(kLast) + "; stty sane\r"));
    EXPECT_TRUE(site.RunUntil([&] { return !site.Received().Digest().empty() || site.Ended(); }))
        << site.Messages();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(site.Received().Digest(), expected);
    std::cout << size << " bytes in " << took.count() << " s (" << size / took.count() / 1e6 << " MB/s)\n";
}

// The host's last output and the closing of its channel come in one read: the output still
// reaches the terminal, and nothing is left undelivered (a caller waiting for the session to
// settle would wait for ever).
TEST_F(Ssh2TransportTest, LastOutputBeforeTheHostClosesIsDelivered)
{
    HangGuard guard("output then exit");
    CSshSite site(s_peer->Port());
    OpenShell(site);
    ASSERT_TRUE(site.Send("seq 1 20000; echo last-line-$((6*7)); exit\r"));
    ASSERT_TRUE(site.RunUntil([&] { return site.Ended(); }));
    EXPECT_TRUE(site.Received().Contains("last-line-42")) << site.Received().Text();
    EXPECT_TRUE(site.Transport().IsIdle());
}

TEST_F(Ssh2TransportTest, FlippedServerByteEndsTheConnectionWithTheIntegrityError)
{
    HangGuard guard("tampered stream");
    CTamperingProxy proxy(s_peer->Port());
    CSshSite site(proxy.Port());
    OpenShell(site);
    proxy.FlipNextServerByte();
    ASSERT_TRUE(site.Send("echo tampered\r"));
    EXPECT_TRUE(site.RunUntil([&] { return site.Ended(); })) << site.Received().Text();
    EXPECT_NE(site.Messages().find(SshErrorMessage(SshErrorCode::MacFailed)), std::string::npos) << site.Messages();
    EXPECT_EQ(site.Transport().State(), TransportState::Closed);
}

} // namespace
