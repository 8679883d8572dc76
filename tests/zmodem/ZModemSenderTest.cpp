// The sender against a receiver written by hand, from real files: what it sends at each step
// for a receiver that waits for every block and for one that takes a stream, with and
// without a buffer limit, escaped control characters and 16-bit CRCs when asked, rewinds on
// ZRPOS, repeats, skips, and the ways a send ends.

#include "TempFolder.h"
#include "ZModemPump.h"
#include "ZModemScript.h"
#include "ZModemTestFiles.h"

#include "zmodem/CSendFile.h"
#include "zmodem/CZModemSender.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

constexpr uint8_t kWaits = zmodem::kCanCrc32;
constexpr uint8_t kStreams = zmodem::kCanFullDuplex | zmodem::kCanOverlapIo | zmodem::kCanCrc32;

std::string ReceiverInit(uint8_t flags, uint16_t buffer = 0)
{
    ZHeader init = ZHeader::WithFlags(FrameType::ZRINIT, flags);
    init.data[0] = static_cast<uint8_t>(buffer);
    init.data[1] = static_cast<uint8_t>(buffer >> 8);
    return Hex(init);
}

std::string Answer(FrameType type, uint32_t position = 0)
{
    return Hex(At(type, position));
}

struct SenderFixture {
    struct File {
        std::string name;
        std::string bytes;
    };

    SenderFixture(std::initializer_list<File> files)
    {
        std::vector<std::unique_ptr<IZModemSource>> sources;
        for (const File& f : files) {
            WriteTestFile(folder / f.name, f.bytes);
            // Modified 8 s after 1970: "10" in the file information.
            const timespec times[2] = {{8, 0}, {8, 0}};
            utimensat(AT_FDCWD, (folder / f.name).c_str(), times, 0);
            std::string error;
            sources.push_back(CSendFile::Open(folder / f.name, error));
        }
        sender = std::make_unique<CZModemSender>(host, std::move(sources), "rz\r");
        sender->Start();
        host.pending.clear();
    }

    // Feeds the receiver's bytes; what the sender sent in answer.
    DecodedFrames Answer(const std::string& bytes)
    {
        taken = sender->Receive(AsBytes(bytes));
        return TakeSent();
    }
    DecodedFrames Drained()
    {
        sender->OutputDrained();
        return TakeSent();
    }
    // Read by one decoder throughout, as the receiver would: subpackets follow one another
    // across answers.
    DecodedFrames TakeSent()
    {
        lastSent = host.pending;
        host.pending.clear();
        seen.frames.clear();
        seen.data.clear();
        decoder.Put(AsBytes(lastSent));
        return seen;
    }

    DecodedFrames seen;
    CZModemDecoder decoder{seen};
    TempFolder folder;
    RecordingZModemHost host;
    std::unique_ptr<CZModemSender> sender;
    size_t taken = 0;
    std::string lastSent;
};

TEST(ZModemSender, StartsTheReceiverAndShowsTheHostUntilItRuns)
{
    TempFolder folder;
    RecordingZModemHost host;
    CZModemSender sender(host, {}, "rz\r");
    sender.Start();
    EXPECT_EQ(host.pending, "rz\r**\x18" "B00000000000000\r\x8a\x11");
    const std::string shown = "rz\r\nrz waiting to receive.*** x";
    sender.Receive(AsBytes(shown + ReceiverInit(kStreams) + "after"));
    EXPECT_EQ(host.shownText, shown);
}

struct Step {
    std::string received;
    Lines sent;
};

void RunSteps(SenderFixture& f, const std::vector<Step>& steps, std::string& data)
{
    for (const Step& step : steps) {
        const DecodedFrames sent = step.received == "drained" ? f.Drained() : f.Answer(step.received);
        EXPECT_EQ(sent.frames, step.sent) << testing::PrintToString(step.received);
        data += sent.data;
    }
}

// A receiver without full duplex gets a block at a time, each waiting for its ZACK.
TEST(ZModemSender, WaitsForEachBlockWhenTheReceiverCannotStream)
{
    const std::string bytes = ZModemPayload(2058);
    SenderFixture f{{"a.bin", bytes}};
    std::string data;
    RunSteps(f,
             {
                 {ReceiverInit(kWaits), {"ZFILE 00 04", "data k 14"}},
                 {Answer(FrameType::ZRPOS, 0), {"ZDATA 0", "data j 1024"}},
                 {"drained", {}},
                 {Answer(FrameType::ZACK, 1024), {"data j 1024"}},
                 {Answer(FrameType::ZACK, 2048), {"data k 10"}},
                 {Answer(FrameType::ZACK, 2058), {"ZEOF 2058"}},
                 {ReceiverInit(kWaits), {"ZFIN 0"}},
             },
             data);
    EXPECT_TRUE(data.starts_with("a.bin\0" "2058 10\0"s)) << testing::PrintToString(data.substr(0, 20));
    EXPECT_EQ(Sha256(data.substr(14)), Sha256(bytes));
    EXPECT_EQ(f.host.statuses, Lines{"Finished"});
    EXPECT_FALSE(f.sender->Ended());
    f.Answer(Answer(FrameType::ZFIN) + "$ ");
    EXPECT_EQ(f.lastSent, "OO");
    EXPECT_EQ(f.taken, Answer(FrameType::ZFIN).size()) << "the ZFIN's line is the transfer's";
    EXPECT_TRUE(f.sender->Ended());
    EXPECT_EQ(f.host.result, ZModemResult::Completed);
}

TEST(ZModemSender, SmallFilesWhenWaiting)
{
    const struct {
        const char* name;
        size_t size;
        std::vector<Step> steps;
    } cases[] = {
        {"exactly one block", 1024,
         {{Answer(FrameType::ZRPOS, 0), {"ZDATA 0", "data k 1024"}}, {Answer(FrameType::ZACK, 1024), {"ZEOF 1024"}}}},
        {"empty", 0, {{Answer(FrameType::ZRPOS, 0), {"ZEOF 0"}}}},
    };
    for (const auto& c : cases) {
        SenderFixture f{{"a", ZModemPayload(c.size)}};
        f.Answer(ReceiverInit(kWaits));
        std::string data;
        RunSteps(f, c.steps, data);
        EXPECT_EQ(Sha256(data), Sha256(ZModemPayload(c.size))) << c.name;
    }
}

// Sends what a streaming receiver asks for until ZEOF; returns every frame sent and the data.
DecodedFrames StreamToEnd(SenderFixture& f, const std::string& request)
{
    DecodedFrames all = f.Answer(request);
    for (int burst = 0; burst < 1000 && (all.frames.empty() || !all.frames.back().starts_with("ZEOF")); ++burst) {
        const DecodedFrames more = f.Drained();
        all.frames.insert(all.frames.end(), more.frames.begin(), more.frames.end());
        all.data += more.data;
    }
    return all;
}

// "data i 8192" x7, "data j 8192", ... as the stream should run.
Lines Blocks(size_t size, size_t block, int perAck)
{
    Lines frames;
    for (size_t at = 0, n = 1; at < size; at += block, ++n) {
        const size_t length = std::min(block, size - at);
        const char end = at + length == size ? 'h' : (n % perAck == 0 ? 'j' : 'i');
        frames.push_back("data "s + end + " " + std::to_string(length));
    }
    return frames;
}

TEST(ZModemSender, StreamsToAReceiverThatTakesAStream)
{
    const std::string bytes = ZModemPayload(100000);
    SenderFixture f{{"a", bytes}};
    f.Answer(ReceiverInit(kStreams));
    const DecodedFrames sent = StreamToEnd(f, Answer(FrameType::ZRPOS, 0));
    Lines expected = {"ZDATA 0"};
    const Lines blocks = Blocks(bytes.size(), 8192, 8);
    expected.insert(expected.end(), blocks.begin(), blocks.end());
    expected.push_back("ZEOF 100000");
    EXPECT_EQ(sent.frames, expected);
    EXPECT_EQ(Sha256(sent.data), Sha256(bytes));
    // Acknowledgements do not hold the stream; the receiver's ZRINIT takes the file.
    EXPECT_EQ(f.Answer(Answer(FrameType::ZACK, 65536) + ReceiverInit(kStreams)).frames, Lines{"ZFIN 0"});
}

// A receiver with a 4 KB buffer: 4 KB blocks, each ended by ZCRCW, the next after its ZACK.
TEST(ZModemSender, StreamsNoMoreThanTheReceiversBuffer)
{
    const std::string bytes = ZModemPayload(10000);
    SenderFixture f{{"a", bytes}};
    f.Answer(ReceiverInit(kStreams, 4096));
    std::string data;
    RunSteps(f,
             {
                 {Answer(FrameType::ZRPOS, 0), {"ZDATA 0", "data k 4096"}},
                 {"drained", {}},
                 {Answer(FrameType::ZACK, 4096), {"ZDATA 4096", "data k 4096"}},
                 {Answer(FrameType::ZACK, 8192), {"ZDATA 8192", "data h 1808", "ZEOF 10000"}},
             },
             data);
    EXPECT_EQ(Sha256(data), Sha256(bytes));
}

// A ZRPOS in the middle of a stream: data again from there, in 1 KB blocks.
TEST(ZModemSender, RewindsOnZrpos)
{
    const std::string bytes = ZModemPayload(50000);
    SenderFixture f{{"a", bytes}};
    f.Answer(ReceiverInit(kStreams));
    const DecodedFrames first = f.Answer(Answer(FrameType::ZRPOS, 0));
    EXPECT_EQ(Sha256(first.data), Sha256(bytes.substr(0, 32768)));
    // The receiver that asks drops the frame it was in.
    f.decoder.Discard();
    const DecodedFrames again = StreamToEnd(f, Answer(FrameType::ZRPOS, 10000));
    Lines expected = {"ZDATA 10000"};
    const Lines blocks = Blocks(40000, 1024, 8);
    expected.insert(expected.end(), blocks.begin(), blocks.end());
    expected.push_back("ZEOF 50000");
    EXPECT_EQ(again.frames, expected);
    EXPECT_EQ(Sha256(again.data), Sha256(bytes.substr(10000)));
}

TEST(ZModemSender, HonoursTheReceiversFormRequests)
{
    const std::string bytes = ZModemPayload(3000);
    const struct {
        const char* name;
        uint8_t flags;
        bool rawControls;
        std::string binaryHeader;
    } cases[] = {
        {"escaped control characters", kStreams | zmodem::kEscapeControls, false, "*\x18" "C"},
        {"plain", kStreams, true, "*\x18" "C"},
        {"16-bit CRC", zmodem::kCanFullDuplex | zmodem::kCanOverlapIo, true, "*\x18" "A"},
    };
    for (const auto& c : cases) {
        SenderFixture f{{"a", bytes}};
        f.Answer(ReceiverInit(c.flags));
        EXPECT_TRUE(f.lastSent.starts_with(c.binaryHeader)) << c.name;
        const DecodedFrames sent = f.Answer(Answer(FrameType::ZRPOS, 0));
        EXPECT_TRUE(f.lastSent.starts_with(c.binaryHeader)) << c.name;
        EXPECT_EQ(Sha256(sent.data), Sha256(bytes)) << c.name;
        EXPECT_EQ(HasRawControl(f.lastSent.substr(0, f.lastSent.rfind("**"))), c.rawControls) << c.name;
    }
}

// A ZRINIT soon after the ZFILE answers the ZRQINIT; a later one asks for the ZFILE again,
// as does ZNAK for the last frame outside the data.
TEST(ZModemSender, RepeatsWhatTheReceiverMissed)
{
    SenderFixture f{{"a", "abc"}};
    f.Answer(ReceiverInit(kStreams));
    const std::string offer = f.lastSent;
    EXPECT_EQ(f.Answer(ReceiverInit(kStreams)).frames, Lines{});
    f.sender->Tick();
    f.sender->Tick();
    EXPECT_EQ(f.Answer(ReceiverInit(kStreams)).frames, (Lines{"ZFILE 00 04", "data k 7"}));
    EXPECT_EQ(f.lastSent, offer);
    EXPECT_EQ(f.Answer(Answer(FrameType::ZNAK)).frames, (Lines{"ZFILE 00 04", "data k 7"}));
    f.Answer(Answer(FrameType::ZRPOS, 0));
    EXPECT_EQ(f.Answer(Answer(FrameType::ZNAK)).frames, Lines{"ZEOF 3"});
}

TEST(ZModemSender, SkippedFilesAreLeftOut)
{
    SenderFixture f{{"a", "abc"}, {"b", "de"}};
    f.Answer(ReceiverInit(kStreams));
    EXPECT_EQ(f.Answer(Answer(FrameType::ZSKIP)).frames, (Lines{"ZFILE 00 04", "data k 7"}));
    EXPECT_EQ(f.Answer(Answer(FrameType::ZRPOS, 0)).frames, (Lines{"ZDATA 0", "data h 2", "ZEOF 2"}));
    EXPECT_EQ(f.Answer(ReceiverInit(kStreams)).frames, Lines{"ZFIN 0"});
    const std::vector<RecordingZModemHost::File> offered = {{"a", 3}, {"b", 2}};
    EXPECT_EQ(f.host.files, offered);
}

// A file that shrinks while it is sent ends where its data ends.
TEST(ZModemSender, FileThatShrinks)
{
    SenderFixture f{{"a", ZModemPayload(3000)}};
    ASSERT_EQ(truncate((f.folder / "a").c_str(), 1500), 0);
    f.Answer(ReceiverInit(kWaits));
    std::string data;
    RunSteps(f,
             {
                 {Answer(FrameType::ZRPOS, 0), {"ZDATA 0", "data j 1024"}},
                 {Answer(FrameType::ZACK, 1024), {"data k 476"}},
                 {Answer(FrameType::ZACK, 1500), {"ZEOF 1500"}},
             },
             data);
    EXPECT_EQ(Sha256(data), Sha256(ZModemPayload(1500)));
}

TEST(ZModemSender, EndsWhenTheReceiverDoes)
{
    const struct {
        const char* name;
        std::string received;
        ZModemResult result;
        std::string message;
    } cases[] = {
        {"ZFERR", Answer(FrameType::ZFERR), ZModemResult::PeerCancelled, "The receiver could not store the file."},
        {"ZABORT", Answer(FrameType::ZABORT), ZModemResult::PeerCancelled, "The receiver aborted the transfer."},
        {"CAN run", std::string(10, '\x18') + std::string(10, '\b'), ZModemResult::PeerCancelled,
         "The other side cancelled the transfer."},
        {"ZFIN too early", Answer(FrameType::ZFIN), ZModemResult::ProtocolError,
         "The receiver ended the transfer before every file was sent."},
    };
    for (const auto& c : cases) {
        SenderFixture f{{"a", ZModemPayload(100000)}};
        f.Answer(ReceiverInit(kStreams));
        f.Answer(Answer(FrameType::ZRPOS, 0));
        f.Answer(c.received + "$ ");
        EXPECT_EQ(f.taken, c.received.size()) << c.name;
        EXPECT_TRUE(f.sender->Ended()) << c.name;
        EXPECT_EQ(f.host.result, c.result) << c.name;
        EXPECT_EQ(f.host.message, c.message) << c.name;
        EXPECT_EQ(f.Drained().frames, Lines{}) << c.name;
    }
}

// The receiver's ZFIN went astray and the receiver has gone: ten quiet ticks end the send;
// a ZRINIT meanwhile (our ZFIN went astray) is answered with ZFIN again.
TEST(ZModemSender, FinishesWhenTheReceiverHasGone)
{
    SenderFixture f{{"a", "abc"}};
    f.Answer(ReceiverInit(kStreams));
    f.Answer(Answer(FrameType::ZRPOS, 0));
    EXPECT_EQ(f.Answer(ReceiverInit(kStreams)).frames, Lines{"ZFIN 0"});
    for (int i = 0; i < 9; ++i)
        f.sender->Tick();
    EXPECT_EQ(f.Answer(ReceiverInit(kStreams)).frames, Lines{"ZFIN 0"});
    for (int i = 0; i < 9; ++i)
        f.sender->Tick();
    EXPECT_FALSE(f.sender->Ended());
    f.sender->Tick();
    EXPECT_TRUE(f.sender->Ended());
    EXPECT_EQ(f.host.result, ZModemResult::Completed);
    EXPECT_EQ(f.TakeSent().frames, Lines{});
}

TEST(ZModemSender, UserCancel)
{
    SenderFixture f{{"a", ZModemPayload(100000)}};
    f.Answer(ReceiverInit(kStreams));
    f.Answer(Answer(FrameType::ZRPOS, 0));
    f.sender->Cancel();
    EXPECT_EQ(f.TakeSent().frames, Lines{"cancel"});
    EXPECT_EQ(f.lastSent, zmodem::kAbortString);
    EXPECT_EQ(f.host.statuses, Lines{"Aborting ..."});
    EXPECT_EQ(f.Drained().frames, Lines{}) << "no more blocks";
    EXPECT_EQ(f.Answer(Answer(FrameType::ZRPOS, 0)).frames, Lines{});
    f.sender->Tick();
    f.sender->Tick();
    EXPECT_TRUE(f.sender->Ended());
    EXPECT_EQ(f.host.result, ZModemResult::Cancelled);
}

} // namespace
