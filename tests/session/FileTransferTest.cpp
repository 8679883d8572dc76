// A session's ZModem transfer with a real connection: the user's cancel stops lrzsz's sz
// on a busybox Telnet peer, keeps the part received and gives the screen back to the host's
// shell; and a receiver on a Telnet line, which may change control characters, asks the
// sender to escape them.

#include "HangGuard.h"
#include "LoopbackListener.h"
#include "SessionFixture.h"
#include "TelnetPeer.h"
#include "TempFolder.h"

#include "session/ITransferWatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Keeps what the transfer reports; called on the transfer's thread.
class RecordingWatcher : public ITransferWatcher {
public:
    void Status(std::string_view text) override
    {
        std::lock_guard lock(m_mutex);
        m_statuses.emplace_back(text);
    }
    void TransferEnded(ZModemResult result, std::string_view) override
    {
        std::lock_guard lock(m_mutex);
        m_result = result;
    }
    std::vector<std::string> Statuses() const
    {
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }
    std::optional<ZModemResult> Result() const
    {
        std::lock_guard lock(m_mutex);
        return m_result;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_statuses;
    std::optional<ZModemResult> m_result;
};

struct TransferSession : SessionFixture {
    bool Connect(int port)
    {
        doc.Settings().SetString(Setting::HostName, "127.0.0.1");
        doc.Settings().SetInt(Setting::Port, port);
        return Open(HOST_TELNET);
    }
    bool ScreenShows(const std::string& text)
    {
        for (int r = 0; r < doc.Settings().GetInt(Setting::Lines); ++r)
            if (Row(r).find(text) != std::string::npos)
                return true;
        return false;
    }
    bool WaitForScreen(const std::string& text)
    {
        return RunUntil([&] { return ScreenShows(text); });
    }
};

TEST(FileTransfer, TheUsersCancelStopsSzAndReturnsToTheTerminal)
{
    HangGuard guard("cancelled receive");
    TelnetPeer peer("busybox");
    ASSERT_EQ(peer.Error(), "");
    TempFolder host;
    TempFolder local;
    TransferSession s;
    RecordingWatcher watcher;
    s.doc.SetTransferWatcher(&watcher);
    s.doc.SetReceiveFolder(local.Path());
    ASSERT_TRUE(s.Connect(peer.Port()));
    ASSERT_TRUE(s.WaitForScreen(TelnetPeer::kShellPrompt));

    constexpr uintmax_t kSize = 256 << 20;
    std::ofstream(host / "big.bin").close();
    std::filesystem::resize_file(host / "big.bin", kSize);
    s.doc.Send("cd " + host.Path() + " && sz big.bin; sleep 3; echo BACK=$((2+3))\r");
    ASSERT_TRUE(s.RunUntil([&] {
        std::error_code missing;
        const uintmax_t size = std::filesystem::file_size(local / "big.bin", missing);
        return !missing && size > 1000000;
    }));
    s.doc.CancelTransfer();
    ASSERT_TRUE(s.RunUntil([&] { return !s.doc.HasTransfer(); }));
    EXPECT_EQ(watcher.Result(), ZModemResult::Cancelled);
    EXPECT_EQ(watcher.Statuses(), std::vector<std::string>{"Aborting ..."});
    EXPECT_TRUE(s.WaitForScreen("BACK=5"));
    EXPECT_LT(std::filesystem::file_size(local / "big.bin"), kSize);
    // Typing reaches the host again.
    s.doc.Send("echo TYPED=$((3+4))\r");
    EXPECT_TRUE(s.WaitForScreen("TYPED=7"));
}

// The receiver's ZRINIT, as the host sees it: flags ZF0 = 0x63 (full duplex, overlapped I/O,
// CRC-32, escaped control characters).
TEST(FileTransfer, AReceiverOnATelnetLineAsksForEscapedControls)
{
    HangGuard guard("receiver's first frame");
    LoopbackListener listener;
    TransferSession s;
    ASSERT_TRUE(s.Connect(listener.Port()));
    const int hostSide = listener.Accept();
    ASSERT_GE(hostSide, 0);
    ASSERT_TRUE(s.RunUntil([&] { return s.doc.ConnectionState() == TransportState::Connected; }));
    ASSERT_TRUE(s.doc.ReceiveFiles());
    EXPECT_FALSE(s.doc.ReceiveFiles());   // one transfer at a time

    const std::string init = "**\x18" "B0100000063";
    std::string seen;
    const CDeadline deadline(kPatience);
    while (seen.find(init) == std::string::npos && !deadline.Passed()) {
        pollfd watch{hostSide, POLLIN, 0};
        if (poll(&watch, 1, 100) <= 0)
            continue;
        char bytes[256];
        const ssize_t got = recv(hostSide, bytes, sizeof bytes, 0);
        if (got <= 0)
            break;
        seen.append(bytes, static_cast<size_t>(got));
    }
    EXPECT_NE(seen.find(init), std::string::npos) << seen;
    close(hostSide);
}

} // namespace
