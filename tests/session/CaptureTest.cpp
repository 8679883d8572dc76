// Capture to file: starting (named file, save dialog, failures), the text and debug forms as
// the terminal drives them, stopping, and writes that fail (told to the session's user).

#include "FileSizeLimit.h"
#include "HangGuard.h"
#include "RunProcess.h"
#include "SessionFixture.h"
#include "TempFolder.h"
#include "TerminalFixture.h"
#include "platform/AnsiCodePage.h"
#include "platform/CScriptedPrompt.h"
#include "session/CCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using StartResult = CCapture::StartResult;

struct CaptureFixture : TerminalFixture {
    explicit CaptureFixture(int debugForm = 0) : TerminalFixture({{Setting::CaptureDebug, debugForm}})
    {
        terminal->SetCapture(&capture);
    }

    TempFolder folder;
    CScriptedPrompt prompt;
    CCapture capture{settings};
};

TEST(Capture, TextFormAppendsPlacedCharactersInTheAnsiCodePage)
{
    CaptureFixture f;
    const std::string path = f.folder / "text.txt";
    f.Feed("before start<CR><LF>");
    ASSERT_EQ(f.capture.Start(path, f.prompt), StartResult::Started);
    EXPECT_TRUE(f.capture.Capturing());
    // Controls and sequences leave nothing; each executed LF, VT and FF ends a line; line
    // drawing has no ANSI character.
    f.Feed("ab<CR><LF>c<ESC>[1md\x0b\x0c\xe9<ESC>(0q<ESC>(B<LF>");
    f.capture.Stop();
    EXPECT_FALSE(f.capture.Capturing());
    f.Feed("after stop");
    EXPECT_EQ(ReadWholeFile(path), "ab\ncd\n\n\xe9?\n");
    EXPECT_TRUE(f.prompt.Shown().empty());
}

TEST(Capture, TextFormInADoubleByteCodePage)
{
    CaptureFixture f;
    const std::string path = f.folder / "dbcs.txt";
    ASSERT_EQ(f.capture.Start(path, f.prompt), StartResult::Started);
    SetAnsiCodePage(936);
    f.capture.CaptureCharacter(0x4E2D);
    SetAnsiCodePage(1252);
    f.capture.CaptureBlockEnd();
    f.capture.Stop();
    EXPECT_EQ(ReadWholeFile(path), "\xD6\xD0");
}

TEST(Capture, DebugFormAppendsReceivedBytesWithControlNames)
{
    CaptureFixture f(1);
    const std::string path = f.folder / "debug.txt";
    ASSERT_EQ(f.capture.Start(path, f.prompt), StartResult::Started);
    f.FeedBytes(std::string("A~\x1b[1m\r\n\x9b\x7f\xa0\xff\x00\x85", 14));
    f.capture.CaptureTelnetOption(251, 24);
    // The trace comes between blocks and is in the file at once.
    EXPECT_EQ(ReadWholeFile(path), "A~<ESC>[1m<CR><LF>\n<CSI><DEL>\xa0\xff<NUL><NEL><OP 251 24>");
}

TEST(Capture, TelnetOptionsAreTracedOnlyInTheDebugForm)
{
    CaptureFixture f(0);
    const std::string path = f.folder / "text.txt";
    ASSERT_EQ(f.capture.Start(path, f.prompt), StartResult::Started);
    f.capture.CaptureTelnetOption(253, 1);
    f.capture.Stop();
    EXPECT_EQ(ReadWholeFile(path), "");
}

TEST(Capture, StartReplacesAnExistingFile)
{
    CaptureFixture f;
    const std::string path = f.folder / "old.txt";
    std::ofstream(path) << "old contents that are longer";
    ASSERT_EQ(f.capture.Start(path, f.prompt), StartResult::Started);
    f.Feed("new");
    f.capture.Stop();
    EXPECT_EQ(ReadWholeFile(path), "new");
}

TEST(Capture, SaveDialogChoosesTheFile)
{
    CaptureFixture f;
    const std::string path = f.folder / "chosen.txt";
    f.prompt.Queue({PromptAnswer::Ok, path, {}, {}});
    ASSERT_EQ(f.capture.Start(f.prompt), StartResult::Started);
    f.Feed("x");
    f.capture.Stop();
    EXPECT_EQ(ReadWholeFile(path), "x");
    EXPECT_EQ(f.prompt.Shown(), (std::vector<std::string>{"file: Capture Text to File"}));
}

TEST(Capture, CancellingTheDialogDoesNothing)
{
    CaptureFixture f;
    f.prompt.Queue(PromptAnswer::Cancel);
    EXPECT_EQ(f.capture.Start(f.prompt), StartResult::Cancelled);
    EXPECT_FALSE(f.capture.Capturing());
    EXPECT_EQ(f.prompt.Shown().size(), 1u);
}

TEST(Capture, AFileThatCannotBeCreatedIsReportedAndCaptureStaysAsItWas)
{
    CaptureFixture f;
    EXPECT_EQ(f.capture.Start(f.folder / "no/such/folder.txt", f.prompt), StartResult::CannotCreate);
    EXPECT_FALSE(f.capture.Capturing());
    EXPECT_EQ(f.prompt.Shown(), (std::vector<std::string>{"message: Cannot create the file."}));

    // A capture already running goes on into its file.
    const std::string path = f.folder / "running.txt";
    ASSERT_EQ(f.capture.Start(path, f.prompt), StartResult::Started);
    f.Feed("a");
    EXPECT_EQ(f.capture.Start(f.folder.Path(), f.prompt), StartResult::CannotCreate);
    f.Feed("b");
    f.capture.Stop();
    EXPECT_EQ(ReadWholeFile(path), "ab");
}

// What a received block gives is in the file when the block has been taken in, a line
// that has not ended too.
TEST(Capture, EachReceivedBlockReachesTheFile)
{
    CaptureFixture f;
    const std::string path = f.folder / "live.txt";
    ASSERT_EQ(f.capture.Start(path, f.prompt), StartResult::Started);
    f.Feed("one<CR><LF>tw");
    EXPECT_EQ(ReadWholeFile(path), "one\ntw");
    f.Feed("o");
    EXPECT_EQ(ReadWholeFile(path), "one\ntwo");
}

// A write the file cannot take (the file size limit here, a full disk for a user) closes the
// file and turns capture off, noticed once with the reason; what was written stays.
TEST(Capture, AFailedWriteStopsTheCaptureAndIsNoticedOnce)
{
    CaptureFixture f;
    std::vector<std::string> notices;
    f.capture.SetFailureNotice([&](const std::string& message) { notices.push_back(message); });
    const std::string path = f.folder / "full.txt";
    ASSERT_EQ(f.capture.Start(path, f.prompt), StartResult::Started);
    f.Feed("first<CR><LF>");
    {
        const FileSizeLimit limit(std::string("first\n").size());
        f.Feed("second<CR><LF>third<CR><LF>");
    }
    EXPECT_EQ(notices, std::vector<std::string>{"Cannot write " + path + ": File too large. Capture has stopped."});
    EXPECT_FALSE(f.capture.Capturing());
    EXPECT_EQ(ReadWholeFile(path), "first\n");
    f.Feed("fourth<CR><LF>");
    f.capture.Stop();
    EXPECT_EQ(notices.size(), 1u);
}

// In a session the write fails on the connection's thread, which holds the state lock: the
// message reaches the user from the main loop.
TEST(Capture, ASessionShowsAFailedWrite)
{
    HangGuard guard("a failed capture write in a session");
    TempFolder folder;
    CSettings captureSettings;
    CScriptedPrompt capturePrompt;
    CCapture capture(captureSettings);   // outlives the session, as the desktop's does
    SessionFixture s;
    const std::string path = folder / "capture.txt";
    ASSERT_EQ(capture.Start(path, capturePrompt), StartResult::Started);
    s.doc.SetCapture(&capture);
    ASSERT_TRUE(s.Open(HOST_ECHO));
    s.Type("first<CR><LF>");
    ASSERT_TRUE(s.WaitIdle());
    {
        const FileSizeLimit limit(std::string("first\n").size());
        s.Type("second<CR><LF>");
        ASSERT_TRUE(s.WaitIdle());
    }
    ASSERT_TRUE(s.RunUntil([&] { return !s.prompt.Shown().empty(); }));
    EXPECT_EQ(s.prompt.Shown(),
              std::vector<std::string>{"message: Cannot write " + path + ": File too large. Capture has stopped."});
    EXPECT_FALSE(capture.Capturing());
    EXPECT_EQ(ReadWholeFile(path), "first\n");
}

// A capture file is a regular file: a link is followed, while a FIFO (which an open would
// wait on) or a device is not opened at all.
TEST(Capture, OnlyARegularFileIsCapturedInto)
{
    HangGuard guard("capturing into a FIFO");
    struct TargetCase {
        const char* what;
        const char* linkTarget;   // what "capture.txt" links to; nullptr: a FIFO instead
        StartResult result;
    };
    const TargetCase cases[] = {
        {"a link to a file", "target.txt", StartResult::Started},
        {"a link to a device", "/dev/null", StartResult::CannotCreate},
        {"a FIFO", nullptr, StartResult::CannotCreate},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureFixture f;
        const std::string path = f.folder / "capture.txt";
        ASSERT_EQ(c.linkTarget ? symlink(c.linkTarget, path.c_str()) : mkfifo(path.c_str(), 0600), 0);
        EXPECT_EQ(f.capture.Start(path, f.prompt), c.result);
        f.Feed("text");
        f.capture.Stop();
        if (c.result == StartResult::Started)
            EXPECT_EQ(ReadWholeFile(f.folder / c.linkTarget), "text");
        else
            EXPECT_EQ(f.prompt.Shown(), (std::vector<std::string>{"message: Cannot create the file."}));
        EXPECT_EQ(std::filesystem::is_symlink(path), c.linkTarget != nullptr);
    }
}

} // namespace
