// ZModem against lrzsz on the far end of a socket pair: batches received from sz and sent to
// rz, compared by hash; cancels from either side; a hostile name; line noise in the middle
// of a receive.

#include "ZModemPump.h"
#include "ZModemTestFiles.h"
#include "TempFolder.h"

#include "zmodem/CReceiveFolder.h"
#include "zmodem/CSendFile.h"
#include "zmodem/CZModemReceiver.h"
#include "zmodem/CZModemSender.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Large enough that the cancels, which start after kCancelAfter bytes, happen well inside the
// file.
constexpr size_t kBig = 5 * 1000 * 1000;
constexpr uint64_t kCancelAfter = 1000 * 1000;

// Built once and shared by every test. The tests that send a single file use index 2, "big.bin".
const std::vector<TestFile>& Batch()
{
    static const std::vector<TestFile> files = {
        {"empty", ""},
        {"exactly-1k", ZModemPayload(1024, 2)},
        {"big.bin", ZModemPayload(kBig, 3)},
    };
    return files;
}

void WriteAll(const TempFolder& folder, const std::vector<TestFile>& files)
{
    for (const TestFile& f : files)
        WriteTestFile(folder / f.name, f.bytes);
}

// Comparing hashes keeps a failure message short even for the 5 MB file.
void ExpectSame(const TempFolder& folder, const std::vector<TestFile>& files)
{
    for (const TestFile& f : files)
        EXPECT_EQ(Sha256(ReadTestFile(folder / f.name)), Sha256(f.bytes)) << f.name;
}

// The command is taken by value, so the braced list a caller passes is extended with the file
// names in batch order.
std::vector<std::string> Command(std::vector<std::string> command, const std::vector<TestFile>& files)
{
    for (const TestFile& f : files)
        command.push_back(f.name);
    return command;
}

// An empty failure means the harness ran the program; the run is returned so that the caller can
// check its exit status and output.
ZModemProgramRun Checked(ZModemProgramRun run)
{
    EXPECT_EQ(run.failure, "");
    return run;
}

// A receive from sz into a folder of its own.
struct ReceiveFromSz {
    TempFolder there;
    TempFolder here;
    CReceiveFolder folder{here.Path()};
    RecordingZModemHost host;
    CZModemReceiver receiver{host, folder};

    ZModemProgramRun Run(const std::vector<std::string>& command, ZModemProgramOptions options = {})
    {
        // The program runs with `there` as its folder, so the bare names in the command refer to
        // files written there.
        options.folder = there.Path();
        return Checked(RunZModemWithProgram(receiver, host, command, options));
    }
};

// A send to rz, which stores into a folder of its own.
struct SendToRz {
    TempFolder here;
    TempFolder there;
    RecordingZModemHost host;
    // The sender is built in Run, because its sources can only be opened after the files are
    // written.
    std::unique_ptr<CZModemSender> sender;

    ZModemProgramRun Run(const std::vector<TestFile>& files, const std::vector<std::string>& command,
                         ZModemProgramOptions options = {})
    {
        WriteAll(here, files);
        std::vector<std::unique_ptr<IZModemSource>> sources;
        for (const TestFile& f : files) {
            std::string error;
            // Each file is opened as a CSendFile and held as an IZModemSource, in the order of
            // `files`.
            sources.push_back(CSendFile::Open(here / f.name, error));
            EXPECT_TRUE(sources.back()) << error;
        }
        sender = std::make_unique<CZModemSender>(host, std::move(sources), "rz\r");
        // rz runs in `there`, so the files it stores land where ExpectSame looks for them.
        options.folder = there.Path();
        return Checked(RunZModemWithProgram(*sender, host, command, options));
    }
};

// The file holds the first bytes of `whole`, as many as the transfer reported.
void ExpectPrefixKept(const std::string& path, const std::string& whole, int64_t reported)
{
    const std::string kept = ReadTestFile(path);
    // A kept size above 0 shows that the cancel came after some data had arrived.
    EXPECT_GT(kept.size(), 0u);
    // The progress the host was last told must match the bytes actually kept.
    EXPECT_EQ(static_cast<int64_t>(kept.size()), reported);
    EXPECT_EQ(kept, whole.substr(0, kept.size()));
}

TEST(ZModemFromSz, BatchArrivesWhole)
{
    ReceiveFromSz receive;
    WriteAll(receive.there, Batch());
    const ZModemProgramRun run = receive.Run(Command({"sz", "-b"}, Batch()));
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(receive.host.result, ZModemResult::Completed) << receive.host.message;
    // The host is told once that the transfer ended.
    EXPECT_EQ(receive.host.endings, 1);
    ExpectSame(receive.here, Batch());
    const std::vector<RecordingZModemHost::File> announced = {{"empty", 0}, {"exactly-1k", 1024}, {"big.bin", kBig}};
    // Names and sizes are announced in batch order, the empty file included.
    EXPECT_EQ(receive.host.files, announced);
    // Nothing is handed back to the terminal: the receiver takes the session's closing "OO"
    // itself.
    EXPECT_EQ(run.leftOver, "") << "the end of session \"OO\" is the transfer's";
}

TEST(ZModemFromSz, FileSurvivesLineNoise)
{
    ReceiveFromSz receive;
    const std::vector<TestFile> file = {Batch()[2]};
    WriteAll(receive.there, file);
    ZModemProgramOptions options;
    options.filter = FlipOneByteEvery(64 * 1024, kBig / 5, kBig * 4 / 5);
    const ZModemProgramRun run = receive.Run(Command({"sz", "-b"}, file), options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(receive.host.result, ZModemResult::Completed) << receive.host.message;
    ExpectSame(receive.here, file);
    // The first ZRPOS starts the file; the others asked for damaged data again. A flip in data
    // that sz sent before it read a ZRPOS is dropped with that data, so fewer are asked for
    // than there are flips, the more so the more a connection holds in flight.
    EXPECT_GT(CountHexHeaders(receive.host.sent, FrameType::ZRPOS), 3);
}

// sz names the file by the path it was given; written naively below the receive folder,
// "../NAME" would land beside it.
TEST(ZModemFromSz, HostileNameStaysInTheFolder)
{
    ReceiveFromSz receive;
    // The name is built so that "../NAME", written naively below `here`, would become here.Path()
    // + "-outside", which the last expectation checks was never created.
    const std::string name = std::filesystem::path(receive.here.Path()).filename().string() + "-outside";
    // sz runs in there/deep, so "../NAME" reaches the file written in `there`.
    std::filesystem::create_directories(receive.there / "deep");
    WriteTestFile(receive.there / name, "payload");
    std::string sent;
    ZModemProgramOptions options;
    options.folder = receive.there / "deep";
    // The filter records sz's bytes as they pass and leaves them unchanged.
    options.filter = [&](std::string& chunk, uint64_t) { sent += chunk; };
    const ZModemProgramRun run =
        Checked(RunZModemWithProgram(receive.receiver, receive.host, {"sz", "-b", "--full-path", "../" + name}, options));
    EXPECT_EQ(receive.host.result, ZModemResult::Completed) << receive.host.message << run.stderrText;
    // The name as given, then its NUL, escaped as asked.
    EXPECT_NE(sent.find("../" + name + "\x18@"), std::string::npos) << "sz sent the name with its folder part";
    ASSERT_EQ(receive.host.files.size(), 1u);
    // The receiver reports the name without its folder part.
    EXPECT_EQ(receive.host.files[0].name, name);
    EXPECT_EQ(ReadTestFile(receive.here / name), "payload");
    EXPECT_FALSE(std::filesystem::exists(receive.here.Path() + "-outside"));
}

TEST(ZModemFromSz, OurCancelKeepsWhatArrived)
{
    ReceiveFromSz receive;
    const std::vector<TestFile> file = {Batch()[2]};
    WriteAll(receive.there, file);
    ZModemProgramOptions options;
    // Called after each chunk with the count of bytes taken so far. Once past kCancelAfter, Cancel
    // is called again on every later chunk.
    options.afterChunk = [&](uint64_t taken, pid_t) {
        if (taken > kCancelAfter)
            receive.receiver.Cancel();
    };
    const ZModemProgramRun run = receive.Run(Command({"sz", "-b"}, file), options);
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_EQ(receive.host.result, ZModemResult::Cancelled);
    // The last status shown is the one set by the cancel.
    EXPECT_EQ(receive.host.statuses.back(), "Aborting ...");
    ExpectPrefixKept(receive.here / file[0].name, file[0].bytes, receive.host.progress);
}

TEST(ZModemFromSz, SendersCancelKeepsWhatArrived)
{
    ReceiveFromSz receive;
    const std::vector<TestFile> file = {Batch()[2]};
    WriteAll(receive.there, file);
    bool interrupted = false;
    ZModemProgramOptions options;
    options.afterChunk = [&](uint64_t taken, pid_t program) {
        // std::exchange sets the flag and returns its old value, so sz gets SIGTERM only once.
        if (taken > kCancelAfter && !std::exchange(interrupted, true))
            kill(program, SIGTERM);
    };
    const ZModemProgramRun run = receive.Run(Command({"sz", "-b"}, file), options);
    EXPECT_NE(run.exitStatus, 0);
    // Killing sz makes it cancel the transfer, which the receiver reports as the peer's cancel and
    // not its own.
    EXPECT_EQ(receive.host.result, ZModemResult::PeerCancelled) << receive.host.message;
    ExpectPrefixKept(receive.here / file[0].name, file[0].bytes, receive.host.progress);
}

struct RzCase {
    const char* name;
    std::vector<std::string> command;
    std::vector<TestFile> files;
};

class ZModemToRz : public testing::TestWithParam<RzCase> {};

TEST_P(ZModemToRz, FilesArriveWhole)
{
    SendToRz send;
    const ZModemProgramRun run = send.Run(GetParam().files, GetParam().command);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(send.host.result, ZModemResult::Completed) << send.host.message;
    EXPECT_EQ(send.host.endings, 1);
    ExpectSame(send.there, GetParam().files);
}

// -b asks rz for a binary transfer and -y lets it overwrite; in the last case -e also has rz ask
// for control characters to be escaped. The name of each case becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Rz, ZModemToRz,
                         testing::Values(RzCase{"OneFile", {"rz", "-b", "-y"}, {Batch()[2]}},
                                         RzCase{"Batch", {"rz", "-b", "-y"}, Batch()},
                                         RzCase{"EscapedControls", {"rz", "-b", "-y", "-e"}, Batch()}),
                         [](const testing::TestParamInfo<RzCase>& info) { return info.param.name; });

TEST(ZModemToRzCancel, OurCancelStopsRz)
{
    SendToRz send;
    ZModemProgramOptions options;
    options.afterChunk = [&](uint64_t, pid_t) {
        // progress is signed, so the threshold is cast to compare it. Cancel is called again on
        // each chunk after the threshold is passed.
        if (send.host.progress > static_cast<int64_t>(kCancelAfter))
            send.sender->Cancel();
    };
    const ZModemProgramRun run = send.Run({Batch()[2]}, {"rz", "-b", "-y"}, options);
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_EQ(send.host.result, ZModemResult::Cancelled);
}

TEST(ZModemToRzCancel, RzCancelEndsTheSend)
{
    SendToRz send;
    bool interrupted = false;
    ZModemProgramOptions options;
    options.afterChunk = [&](uint64_t, pid_t program) {
        // The flag limits SIGINT to a single signal, which makes rz cancel while the file is still
        // being sent.
        if (send.host.progress > static_cast<int64_t>(kCancelAfter) && !std::exchange(interrupted, true))
            kill(program, SIGINT);
    };
    const ZModemProgramRun run = send.Run({Batch()[2]}, {"rz", "-b", "-y"}, options);
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_EQ(send.host.result, ZModemResult::PeerCancelled) << send.host.message;
}

} // namespace
