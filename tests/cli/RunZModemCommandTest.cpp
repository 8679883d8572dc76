// ZModem through a whole session of the run front end: a Telnet peer (busybox's telnetd, and
// inetutils' for the transfers both ways) runs lrzsz's sz and rz in its shell. Files go both
// ways whole (compared by SHA-256), what the host prints right after a transfer reaches the
// screen, a name with folder parts lands inside the receive folder, and a transfer still
// running when the time runs out is cancelled.

#include "RunProcess.h"
#include "TelnetPeer.h"
#include "TempFolder.h"
#include "../zmodem/ZModemTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kCli = BRINDLARK_CLI;
const std::string kTimeout = " --timeout 60";
constexpr std::chrono::seconds kLimit{90};
// Exit status of run when its time ran out.
constexpr int kTimedOut = 4;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct Transfer {
    explicit Transfer(const char* daemon = "busybox") : peer(daemon) {}

    TelnetPeer peer;
    TempFolder host;      // the host's files
    TempFolder local;     // ours

    std::string Target() const { return " -H 127.0.0.1 " + std::to_string(peer.Port()); }
    // Runs `line` in the host's shell, in the host's folder.
    ProcessResult Run(const std::string& line, const std::string& options = {}) const
    {
        return RunProcess(kCli + " run" + kTimeout + " --receive-dir " + local / "in" + options + " --type 'cd " +
                              host.Path() + " && " + line + "<CR>'" + Target(),
                          {}, kLimit);
    }
};

// The transfers both ways, through each Telnet daemon.
class RunZModemThroughDaemon : public testing::TestWithParam<const char*> {};

// Two files in one batch and an empty one; the shell's next output comes right behind the
// end of the transfer and must reach the screen.
TEST_P(RunZModemThroughDaemon, ReceivesWhatSzSendsAndShowsWhatFollows)
{
    Transfer t(GetParam());
    ASSERT_EQ(t.peer.Error(), "");
    const TestFile files[] = {{"awkward.bin", ZModemPayload(70000, 3)}, {"large.bin", ZModemPayload(600000, 4)},
                               {"empty.bin", ""}};
    for (const TestFile& f : files)
        WriteTestFile(t.host / f.name, f.bytes);

    const ProcessResult r = t.Run("sz awkward.bin large.bin empty.bin; echo AFTER=$((6*7))");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const TestFile& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Sha256(ReadTestFile(t.local / "in/" + f.name)), Sha256(f.bytes));
        EXPECT_TRUE(Contains(r.err, "received " + t.local / "in/" + f.name + " (" + std::to_string(f.bytes.size()) +
                                        " bytes)\n"))
            << r.err;
    }
    EXPECT_TRUE(Contains(r.err, "ZModem receive: 3 files, 670000 bytes, completed\n")) << r.err;
    EXPECT_TRUE(Contains(r.out, "AFTER=42")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\"requests\":[\"zmodem-receive\"]")) << r.out;
}

// Several --send files go in one batch to rz, which the "ZModemInit" bytes start.
TEST_P(RunZModemThroughDaemon, SendsEveryFileToRzInOneBatch)
{
    Transfer t(GetParam());
    ASSERT_EQ(t.peer.Error(), "");
    const TestFile files[] = {{"one.bin", ZModemPayload(300000, 5)}, {"two.bin", ZModemPayload(4096, 6)}};
    std::string options;
    for (const TestFile& f : files) {
        WriteTestFile(t.local / f.name, f.bytes);
        options += " --send " + t.local / f.name;
    }

    const ProcessResult r = t.Run("true", options);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const TestFile& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Sha256(ReadTestFile(t.host / f.name)), Sha256(f.bytes));
        EXPECT_TRUE(Contains(r.err, "sent " + f.name + " (" + std::to_string(f.bytes.size()) + " bytes)\n")) << r.err;
    }
    EXPECT_TRUE(Contains(r.err, "ZModem send: 2 files, 304096 bytes, completed\n")) << r.err;
}

INSTANTIATE_TEST_SUITE_P(EachDaemon, RunZModemThroughDaemon, testing::Values("busybox", "inetutils"));

// sz -f sends names with their folders as given; each file is stored inside the receive
// folder under its last part, and nothing is written beside it.
TEST(RunZModemCommand, NamesWithFoldersLandInsideTheReceiveFolder)
{
    Transfer t;
    ASSERT_EQ(t.peer.Error(), "");
    std::filesystem::create_directory(t.host / "sub");
    WriteTestFile(t.host / "up.txt", "up\n");
    WriteTestFile(t.host / "absolute.txt", "absolute\n");

    const ProcessResult r = t.Run("cd sub && sz -f ../up.txt " + t.host / "absolute.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadTestFile(t.local / "in/up.txt"), "up\n");
    EXPECT_EQ(ReadTestFile(t.local / "in/absolute.txt"), "absolute\n");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(t.local.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u);   // "in" alone
}

// The time runs out in the middle of a large file: the transfer is cancelled, and the part
// received stays. (The session test shows the screen returning to the host.)
TEST(RunZModemCommand, TheTimeRunningOutCancelsTheTransfer)
{
    Transfer t;
    ASSERT_EQ(t.peer.Error(), "");
    constexpr uintmax_t kSize = 256 << 20;
    WriteTestFile(t.host / "big.bin", "");
    std::filesystem::resize_file(t.host / "big.bin", kSize);
    const ProcessResult r = RunProcess(kCli + " run --timeout 3 --receive-dir " + t.local / "in" + " --type 'cd " +
                                           t.host.Path() + " && sz big.bin<CR>'" + t.Target(),
                                       {}, kLimit);
    EXPECT_EQ(r.status, kTimedOut) << r.err;
    EXPECT_TRUE(Contains(r.err, "ZModem receive: 0 files, 0 bytes, cancelled")) << r.err;
    EXPECT_LT(std::filesystem::file_size(t.local / "in/big.bin"), kSize);
}

} // namespace
