// The sender and the receiver against each other in memory, from files to files: a batch
// over a clean line, over lines that change bytes as Telnet and cooked terminal lines do,
// over noisy lines in either direction, and with the receiver's ZRINIT rewritten to ask for
// a block at a time or a small buffer.

#include "TempFolder.h"
#include "ZModemPump.h"
#include "ZModemScript.h"
#include "ZModemTestFiles.h"

#include "zmodem/CReceiveFolder.h"
#include "zmodem/CSendFile.h"
#include "zmodem/CZModemReceiver.h"
#include "zmodem/CZModemSender.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<TestFile>& Batch()
{
    static const std::vector<TestFile> files = {
        {"empty", ""},
        {"one-block", ZModemPayload(1024, 4)},
        {"several", ZModemPayload(300 * 1000, 5)},
    };
    return files;
}

// Replaces every `from` in the chunk by `to`.
ZModemLineFilter Replacing(std::string from, std::string to)
{
    return [=](std::string& chunk, uint64_t) {
        for (size_t at = chunk.find(from); at != std::string::npos; at = chunk.find(from, at + to.size()))
            chunk.replace(at, from.size(), to);
    };
}

// Drops one byte in every `every`.
ZModemLineFilter DropOneByteEvery(uint64_t every)
{
    return [=](std::string& chunk, uint64_t offset) {
        std::string kept;
        for (size_t i = 0; i < chunk.size(); ++i)
            if ((offset + i) % every != every - 1)
                kept += chunk[i];
        chunk = kept;
    };
}

// The receiver's ZRINIT as if it asked for `flags` and a buffer of `buffer` bytes.
ZModemLineFilter RewritingInit(uint8_t flags, uint16_t buffer)
{
    ZHeader init = ZHeader::WithFlags(FrameType::ZRINIT, flags);
    init.data[0] = static_cast<uint8_t>(buffer);
    init.data[1] = static_cast<uint8_t>(buffer >> 8);
    return Replacing(Hex(ZHeader::WithFlags(FrameType::ZRINIT, 0x63)), Hex(init));
}

struct LineCase {
    const char* name;
    ZModemLineFilter toReceiver;
    ZModemLineFilter toSender;
    bool damagesData = false;   // the receiver must ask for data again
};

struct CoresRun {
    TempFolder here, there;
    RecordingZModemHost senderHost, receiverHost;
    bool finished = false;

    explicit CoresRun(const LineCase& line)
    {
        std::vector<std::unique_ptr<IZModemSource>> sources;
        for (const TestFile& f : Batch()) {
            WriteTestFile(here / f.name, f.bytes);
            std::string error;
            sources.push_back(CSendFile::Open(here / f.name, error));
        }
        CZModemSender sender(senderHost, std::move(sources), "rz\r");
        CReceiveFolder folder(there.Path());
        CZModemReceiver receiver(receiverHost, folder);
        ZModemCoreSide sending{sender, senderHost, line.toSender};
        ZModemCoreSide receiving{receiver, receiverHost, line.toReceiver};
        finished = RunZModemCores(sending, receiving);
    }

    void ExpectWhole(const char* name)
    {
        EXPECT_TRUE(finished) << name;
        EXPECT_EQ(senderHost.result, ZModemResult::Completed) << name << ": " << senderHost.message;
        EXPECT_EQ(receiverHost.result, ZModemResult::Completed) << name << ": " << receiverHost.message;
        for (const TestFile& f : Batch())
            EXPECT_EQ(Sha256(ReadTestFile(there / f.name)), Sha256(f.bytes)) << name << ": " << f.name;
    }

    // ZRPOS beyond the one that starts each file.
    int Repeats() const
    {
        return CountHexHeaders(receiverHost.sent, FrameType::ZRPOS) - static_cast<int>(Batch().size());
    }
};

TEST(ZModemCores, BatchArrivesWholeOverEveryLine)
{
    const LineCase cases[] = {
        {"clean line", {}, {}},
        {"Telnet adds NUL after CR", Replacing("\r", std::string("\r\0", 2)), Replacing("\r", std::string("\r\0", 2))},
        {"cooked line turns LF into CR LF", Replacing("\n", "\r\n"), Replacing("\n", "\r\n")},
        {"noise towards the receiver", FlipOneByteEvery(7001, 0, ~0ull), {}, true},
        {"noise towards the sender", {}, FlipOneByteEvery(97, 0, ~0ull)},
        {"noise both ways", FlipOneByteEvery(10007, 0, ~0ull), FlipOneByteEvery(211, 0, ~0ull), true},
        {"lost bytes", DropOneByteEvery(9001), DropOneByteEvery(301), true},
    };
    for (const LineCase& c : cases) {
        CoresRun run(c);
        run.ExpectWhole(c.name);
        if (c.damagesData) {
            EXPECT_GT(run.Repeats(), 10) << c.name;
        }
    }
}

// Rewriting the ZRINIT: the sender acts on what it says.
TEST(ZModemCores, SenderFollowsWhatTheReceiverAsks)
{
    {
        const LineCase waits{"a block at a time", {}, RewritingInit(zmodem::kCanCrc32, 0)};
        CoresRun run(waits);
        run.ExpectWhole(waits.name);
        // One ZACK for every 1 KB block: the one of the second file, those of the third.
        const int blocks = 1 + (300 * 1000 + 1023) / 1024;
        EXPECT_EQ(CountHexHeaders(run.receiverHost.sent, FrameType::ZACK), blocks);
    }
    {
        const LineCase buffer{"a 4 KB buffer", {}, RewritingInit(0x23, 4096)};
        CoresRun run(buffer);
        run.ExpectWhole(buffer.name);
        // One for each full buffer (ZCRCW); the last part of a file ends with ZCRCE.
        EXPECT_EQ(CountHexHeaders(run.receiverHost.sent, FrameType::ZACK), 300 * 1000 / 4096);
    }
}

} // namespace
