// The receiver against a sender written by hand, into a real folder: what it answers to each
// step of a batch, how it asks again for damaged or misplaced data, what it does when the
// sender goes quiet, and how cancels and file errors end the transfer without losing what
// was written.

#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "ZModemPump.h"
#include "ZModemScript.h"
#include "ZModemTestFiles.h"

#include "zmodem/CReceiveFolder.h"
#include "zmodem/CZModemReceiver.h"
#include "zmodem/ZModemFileInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

const std::string kInit = "ZRINIT 63 buffer 0";

struct ReceiverFixture {
    TempFolder folder;
    CReceiveFolder files{folder.Path()};
    RecordingZModemHost host;
    CZModemReceiver receiver{host, files};

    ReceiverFixture()
    {
        receiver.Start();
        host.pending.clear();
    }

    // Feeds the sender's bytes; the frames sent back.
    Lines Answer(const std::string& bytes)
    {
        taken = receiver.Receive(AsBytes(bytes));
        return TakeAnswer();
    }
    Lines Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            receiver.Tick();
        return TakeAnswer();
    }
    Lines TakeAnswer()
    {
        const Lines frames = Frames(host.pending);
        host.pending.clear();
        return frames;
    }
    std::string Stored(const std::string& name) const { return ReadTestFile(folder / name); }

    size_t taken = 0;
};

std::string Offer(const std::string& name, int64_t size, int64_t modified = -1)
{
    return Binary(ZHeader::WithFlags(FrameType::ZFILE, 0, zmodem::kReplaceExisting)) +
           Sub(FormatFileInfo({name, size, modified}), SubpacketEnd::ZCRCW);
}

std::string DataAt(uint32_t position)
{
    return Binary(At(FrameType::ZDATA, position));
}

TEST(ZModemReceiver, StartsWithZrinitAskingForEscapedControls)
{
    TempFolder folder;
    CReceiveFolder files(folder.Path());
    RecordingZModemHost host;
    CZModemReceiver receiver(host, files);
    receiver.Start();
    EXPECT_EQ(host.pending, "**\x18" "B0100000063f694\r\x8a\x11");
}

struct Step {
    std::string sent;
    Lines answer;
};

TEST(ZModemReceiver, TakesABatch)
{
    ReceiverFixture f;
    const Step steps[] = {
        {Hex(At(FrameType::ZRQINIT, 0)), {kInit}},
        {Offer("dir/a.txt", 10, 01234567), {"ZRPOS 0"}},
        {DataAt(0) + Sub("01234", SubpacketEnd::ZCRCG) + Sub("567", SubpacketEnd::ZCRCQ), {"ZACK 8"}},
        {Sub("89", SubpacketEnd::ZCRCW), {"ZACK 10"}},
        {Hex(At(FrameType::ZEOF, 10)), {kInit}},
        {Offer("b", 0), {"ZRPOS 0"}},
        {Hex(At(FrameType::ZEOF, 0)), {kInit}},
        {Hex(At(FrameType::ZFIN, 0)), {"ZFIN 0"}},
    };
    for (const Step& step : steps)
        EXPECT_EQ(f.Answer(step.sent), step.answer) << testing::PrintToString(step.sent);
    EXPECT_FALSE(f.receiver.Ended()) << "the session's \"OO\" is still to come";
    f.Answer("OO$ ");
    EXPECT_EQ(f.taken, 2u);
    EXPECT_TRUE(f.receiver.Ended());
    EXPECT_EQ(f.host.result, ZModemResult::Completed);
    EXPECT_EQ(f.Stored("a.txt"), "0123456789");
    EXPECT_EQ(f.Stored("b"), "");
    const std::vector<RecordingZModemHost::File> files = {{"a.txt", 10}, {"b", 0}};
    EXPECT_EQ(f.host.files, files);
    EXPECT_EQ(f.host.statuses, (Lines{"Finished", "Finished"}));
    struct stat info;
    ASSERT_EQ(stat((f.folder / "a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 01234567);
}

// The session ends without "OO", or with something else first: the transfer ends and leaves
// those bytes to the terminal.
TEST(ZModemReceiver, EndsWithoutTheSessionsOO)
{
    for (const std::string& after : {"$ "s, "O$ "s, ""s}) {
        ReceiverFixture f;
        f.Answer(Hex(At(FrameType::ZFIN, 0)));
        f.Answer(after);
        if (after.empty())
            f.Ticks(1);
        EXPECT_TRUE(f.receiver.Ended()) << after;
        EXPECT_EQ(f.taken, after.starts_with('O') ? 1u : 0u) << after;
        EXPECT_EQ(f.host.result, ZModemResult::Completed);
    }
}

struct DamageCase {
    const char* name;
    std::string damaged;   // on the wire, in place of the second subpacket
};

// What follows a damaged subpacket is dropped until the sender resumes where it was.
TEST(ZModemReceiver, DamagedDataIsAskedForAgain)
{
    const std::string first = ZModemPayload(1000, 1), second = ZModemPayload(1500, 2), third = "third";
    std::string badCrc = Sub(second, SubpacketEnd::ZCRCG);
    badCrc[100] = static_cast<char>(badCrc[100] ^ 0x20);
    const DamageCase cases[] = {
        {"bad CRC", badCrc},
        {"too long", Sub(std::string(zmodem::kMaxSubpacket + 1, 'x'), SubpacketEnd::ZCRCG)},
        {"broken escape", "abc\x18\x01" + Sub(second, SubpacketEnd::ZCRCG)},
        {"header bytes inside", second.substr(0, 10) + Hex(At(FrameType::ZRQINIT, 0))},
    };
    for (const DamageCase& c : cases) {
        ReceiverFixture f;
        f.Answer(Offer("x", 2505));
        EXPECT_EQ(f.Answer(DataAt(0) + Sub(first, SubpacketEnd::ZCRCG) + c.damaged + Sub(third, SubpacketEnd::ZCRCQ)),
                  Lines{"ZRPOS 1000"})
            << c.name;
        EXPECT_EQ(f.Answer(DataAt(1000) + Sub(second, SubpacketEnd::ZCRCG) + Sub(third, SubpacketEnd::ZCRCE) +
                           Hex(At(FrameType::ZEOF, 2505))),
                  Lines{kInit})
            << c.name;
        EXPECT_EQ(f.Stored("x"), first + second + third) << c.name;
    }
}

struct PlaceCase {
    const char* name;
    std::string sent;
    Lines answer;
};

// After 4 bytes of a file: headers for other positions are answered with where it is; data
// the file already holds is skipped.
TEST(ZModemReceiver, MisplacedHeadersAreAnsweredWithThePosition)
{
    const PlaceCase cases[] = {
        {"data for a later position", DataAt(9) + Sub("lost", SubpacketEnd::ZCRCW), {"ZRPOS 4"}},
        {"data from an earlier position again", DataAt(2) + Sub("cd", SubpacketEnd::ZCRCW), {"ZACK 4"}},
        {"end of file elsewhere", Hex(At(FrameType::ZEOF, 8)), {"ZRPOS 4"}},
        {"a sender starting again", Hex(At(FrameType::ZRQINIT, 0)), {}},
        {"acknowledgements and unknown types", Hex(At(FrameType::ZACK, 4)) + Hex(At(FrameType(40), 4)), {}},
    };
    for (const PlaceCase& c : cases) {
        ReceiverFixture f;
        f.Answer(Offer("x", 8) + DataAt(0) + Sub("abcd", SubpacketEnd::ZCRCE));
        EXPECT_EQ(f.Answer(c.sent), c.answer) << c.name;
        EXPECT_EQ(f.Answer(DataAt(4) + Sub("efgh", SubpacketEnd::ZCRCE) + Hex(At(FrameType::ZEOF, 8))), Lines{kInit}) << c.name;
        EXPECT_EQ(f.Stored("x"), "abcdefgh") << c.name;
    }
}

// A ZEOF repeated after the file was taken (its ZRINIT went astray) is answered again.
TEST(ZModemReceiver, RepeatedEndOfFileIsAnsweredAgain)
{
    ReceiverFixture f;
    f.Answer(Offer("x", 2) + DataAt(0) + Sub("ab", SubpacketEnd::ZCRCE) + Hex(At(FrameType::ZEOF, 2)));
    EXPECT_EQ(f.Answer(Hex(At(FrameType::ZEOF, 2))), Lines{kInit});
    // So is the rest of a second rewind for the same request.
    EXPECT_EQ(f.Answer(DataAt(1) + Sub("b", SubpacketEnd::ZCRCE) + Hex(At(FrameType::ZEOF, 2))), Lines{kInit});
    EXPECT_FALSE(f.receiver.Ended());
    EXPECT_EQ(f.Stored("x"), "ab");
}

// The rest of the host's ZRQINIT after the terminal took "**", CAN, "B00" is noise.
TEST(ZModemReceiver, StartedByTheTerminal)
{
    ReceiverFixture f;
    EXPECT_EQ(f.Answer("00000000000000\r\x8a\x11"), Lines{});
    EXPECT_EQ(f.Answer(Offer("x", 0)), Lines{"ZRPOS 0"});
}

TEST(ZModemReceiver, SessionInitAndCommands)
{
    ReceiverFixture f;
    const Step steps[] = {
        {Binary(ZHeader::WithFlags(FrameType::ZSINIT, zmodem::kSenderEscapeControls)) + Sub("\x18\0"s, SubpacketEnd::ZCRCW),
         {"ZACK 0"}},
        {Binary(At(FrameType::ZCOMMAND, 0)) + Sub("rm -rf ~\0"s, SubpacketEnd::ZCRCW), {"ZCOMPL 0"}},
    };
    for (const Step& step : steps)
        EXPECT_EQ(f.Answer(step.sent), step.answer);
    EXPECT_FALSE(f.receiver.Ended());
}

// The request is repeated every 10 quiet ticks; after five repeats the transfer fails.
TEST(ZModemReceiver, RepeatsItsRequestWhenTheSenderGoesQuiet)
{
    ReceiverFixture f;
    f.Answer(Offer("x", 8) + DataAt(0) + Sub("abcd", SubpacketEnd::ZCRCG));
    for (int repeat = 0; repeat < 5; ++repeat) {
        EXPECT_EQ(f.Ticks(9), Lines{});
        EXPECT_EQ(f.Ticks(1), Lines{"ZRPOS 4"});
    }
    EXPECT_EQ(f.Ticks(9), Lines{});
    EXPECT_EQ(f.Ticks(1), Lines{"cancel"});
    EXPECT_EQ(f.host.statuses, Lines{"Error!"});
    f.Ticks(2);
    EXPECT_TRUE(f.receiver.Ended());
    EXPECT_EQ(f.host.result, ZModemResult::ProtocolError);
    EXPECT_EQ(f.host.message, "The sender stopped answering.");
    EXPECT_EQ(f.Stored("x"), "abcd");
}

TEST(ZModemReceiver, DataBeforeAnyFileIsAnError)
{
    ReceiverFixture f;
    EXPECT_EQ(f.Answer(DataAt(0) + Sub("abcd", SubpacketEnd::ZCRCG)), Lines{"cancel"});
    EXPECT_EQ(f.host.statuses, Lines{"Error!"});
    f.Ticks(2);
    EXPECT_TRUE(f.receiver.Ended());
    EXPECT_EQ(f.host.result, ZModemResult::ProtocolError);
    EXPECT_EQ(f.host.message, "The sender sent data before naming a file.");
}

struct AfterCancelCase {
    const char* name;
    std::string eachTick;   // what the host sends before each tick
    int ticksToEnd;         // 0: it ends on those bytes
};

// After the user's cancel the file keeps what arrived, the host's bytes are taken and
// dropped, and the transfer ends when the host answers, goes quiet, or after 60 ticks.
TEST(ZModemReceiver, UserCancel)
{
    const std::string moreData = DataAt(4) + Sub(std::string(100, 'm'), SubpacketEnd::ZCRCE);
    const AfterCancelCase cases[] = {
        {"host goes quiet", "", 2},
        {"host keeps sending", moreData, 60},
        {"host answers with CAN", "\x18\x18\x18\x18\x18\x18\x18\x18", 0},
        {"host answers with ZABORT", Hex(At(FrameType::ZABORT, 0)), 0},
    };
    for (const AfterCancelCase& c : cases) {
        ReceiverFixture f;
        f.Answer(Offer("x", 1000) + DataAt(0) + Sub("abcd", SubpacketEnd::ZCRCE));
        f.receiver.Cancel();
        EXPECT_EQ(f.TakeAnswer(), Lines{"cancel"}) << c.name;
        EXPECT_EQ(f.host.statuses, Lines{"Aborting ..."}) << c.name;
        EXPECT_EQ(f.Stored("x"), "abcd") << c.name;
        int ticks = 0;
        for (; !f.receiver.Ended() && ticks < 100; ++ticks) {
            EXPECT_EQ(f.Answer(c.eachTick), Lines{}) << c.name;
            EXPECT_EQ(f.taken, c.eachTick.size()) << c.name;
            if (!f.receiver.Ended())
                f.Ticks(1);
        }
        EXPECT_EQ(ticks, std::max(c.ticksToEnd, 1)) << c.name;
        EXPECT_EQ(f.host.result, ZModemResult::Cancelled) << c.name;
        EXPECT_EQ(f.Stored("x"), "abcd") << c.name;
    }
}

TEST(ZModemReceiver, SendersCancelKeepsTheFile)
{
    for (const std::string& cancel : {"\x18\x18\x18\x18\x18"s, Hex(At(FrameType::ZCAN, 0)), Hex(At(FrameType::ZABORT, 0))}) {
        ReceiverFixture f;
        f.Answer(Offer("x", 1000) + DataAt(0) + Sub("abcd", SubpacketEnd::ZCRCG) + Sub("ef", SubpacketEnd::ZCRCE));
        f.Answer(cancel + "$ ");
        EXPECT_TRUE(f.receiver.Ended());
        EXPECT_EQ(f.host.result, ZModemResult::PeerCancelled);
        EXPECT_EQ(f.taken, cancel.size()) << "the prompt after it is the terminal's";
        EXPECT_EQ(f.Stored("x"), "abcdef");
    }
}

TEST(ZModemReceiver, FileErrorsStopTheSender)
{
    {
        ReceiverFixture f;
        std::filesystem::create_directory(f.folder / "taken");
        EXPECT_EQ(f.Answer(Offer("taken", 10)), (Lines{"ZFERR 0", "cancel"}));
        EXPECT_EQ(f.host.statuses, Lines{"Error!"});
        f.Ticks(2);
        EXPECT_EQ(f.host.result, ZModemResult::FileError);
        EXPECT_EQ(f.host.message, "Cannot create " + f.folder / "taken" + ": Is a directory");
    }
    {
        ReceiverFixture f;
        f.Answer(Offer("big", 1 << 20) + DataAt(0));
        const FileSizeLimit limit(64 * 1024);
        const std::string block = Sub(std::string(8192, 'b'), SubpacketEnd::ZCRCG);
        Lines answer;
        for (int i = 0; i < 16 && answer.empty(); ++i)
            answer = f.Answer(block);
        EXPECT_EQ(answer, (Lines{"ZFERR 0", "cancel"}));
        f.Ticks(2);
        EXPECT_EQ(f.host.result, ZModemResult::FileError);
        EXPECT_EQ(f.host.message, "Cannot write " + f.folder / "big" + ": File too large");
        EXPECT_EQ(f.Stored("big"), std::string(64 * 1024, 'b'));
    }
}

} // namespace
