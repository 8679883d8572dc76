// Where received files go and what is sent about files: the names a sender may write, the
// file information of ZFILE, the receive folder on the file system (what may already be at
// a name, folders to make, write errors) and files opened for sending.

#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "ZModemScript.h"
#include "ZModemTestFiles.h"

#include "zmodem/CReceiveFolder.h"
#include "zmodem/CSendFile.h"
#include "zmodem/ReceivedName.h"
#include "zmodem/ZModemFileInfo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Each name a sender may write comes down to one name inside the folder. Only the part after the
// last slash or backslash is kept, and so is the part after a drive prefix such as "C:" at the
// start; "12:30.txt" shows that a colon further in is kept. Control bytes are dropped. A name left
// empty, "." or ".." becomes "unnamed". For example, ".\x01." loses its control byte, leaves "..",
// and so is stored as "unnamed".
TEST(ZModemReceivedName, ConfinedToOneNameInTheFolder)
{
    // A stored name is at most 255 bytes, so a 300-byte name is cut to this length.
    const std::string longest(255, 'a');
    const struct {
        std::string sent;
        std::string stored;
    } cases[] = {
        {"report.txt", "report.txt"},
        {"../../x", "x"},
        {"/etc/x", "x"},
        {"C:\\x", "x"},
        {"C:x", "x"},
        {"dir\\sub\\x", "x"},
        {"dir/sub\\x/y", "y"},
        {"12:30.txt", "12:30.txt"},
        {"a\x01" "b\nc\x7f" "d\x1b[2J", "abcd[2J"},
        {"ok\x01/../x", "x"},
        {".\x01.", "unnamed"},
        {"x/", "unnamed"},
        {"..", "unnamed"},
        {".", "unnamed"},
        {"", "unnamed"},
        {"/", "unnamed"},
        {"../..", "unnamed"},
        {".profile", ".profile"},
        {"Ünïcödé ÿ.txt", "Ünïcödé ÿ.txt"},
        {std::string(300, 'a'), longest},
        // Cut at a character boundary, not inside the two bytes of "é".
        {std::string(254, 'a') + "é", std::string(254, 'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReceivedName(c.sent), c.stored) << testing::PrintToString(c.sent);
}

// A ZFILE subpacket holds the name, a NUL, then space-separated fields: the size in decimal, then
// the modification time in octal. A field that is missing, is not a number, or overflows gives -1,
// and the fields after it are not read: "abc 17" leaves the time at -1 too. Runs of spaces are
// skipped, so "  7   10" reads as size 7 and time 010, which is 8.
TEST(ZModemFileInfo, ReadsWhatSendersWrite)
{
    const struct {
        std::string subpacket;
        ZModemFileInfo info;
    } cases[] = {
        {"big.bin\0" "5000000 14573240633 100644 0 1 5000000\0"s, {"big.bin", 5000000, 01'4573'2406'33}},
        {"x\0" "12\0"s, {"x", 12, -1}},
        {"x\0\0"s, {"x", -1, -1}},
        {"x\0"s, {"x", -1, -1}},
        {"x"s, {"x", -1, -1}},
        {"x\0" "abc 17\0"s, {"x", -1, -1}},
        {"x\0" "5 9\0"s, {"x", 5, -1}},
        {"x\0" "99999999999999999999999 1\0"s, {"x", -1, -1}},
        {"dir/x\0" "  7   10\0"s, {"dir/x", 7, 8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFileInfo(AsBytes(c.subpacket)), c.info) << testing::PrintToString(c.subpacket);
}

// The size is written in decimal and the time in octal. A time of -1 is left out, so only the size
// follows the name.
TEST(ZModemFileInfo, WrittenForTheReceiver)
{
    // A time of 8 is written as octal "10".
    EXPECT_EQ(FormatFileInfo({"a.txt", 1024, 8}), "a.txt\0" "1024 10\0"s);
    EXPECT_EQ(FormatFileInfo({"empty", 0, 0}), "empty\0" "0 0\0"s);
    EXPECT_EQ(FormatFileInfo({"a.txt", 5, -1}), "a.txt\0" "5\0"s);
    const ZModemFileInfo info{"n", 123456789, 01234567012};
    // Large values in both fields survive a write followed by a read.
    EXPECT_EQ(ParseFileInfo(AsBytes(FormatFileInfo(info))), info);
}

// A file received into `folder` under `name`: created, written, closed.
bool Receive(CReceiveFolder& folder, const std::string& name, const std::string& bytes)
{
    // The && chain runs Write and Close only while every earlier step succeeded, so after a
    // failure Error() describes the step that failed. Close gets true for a complete file and -1
    // as the time, the value the file info uses when no time was sent.
    return folder.Create(name) && folder.Write(AsBytes(bytes)) && folder.Close(true, -1);
}

struct OccupiedCase {
    // Printed with each failed expectation so that the failing case can be told apart.
    const char* name;
    // Puts something at `path` ("at") in the folder; `outside` is a file beside the folder.
    std::function<void(const std::string& at, const std::string& outside)> occupy;
};

// Whatever holds the name, the file is written in the folder and nothing outside changes.
TEST(ZModemReceiveFolder, NeverWritesThroughTheName)
{
    const OccupiedCase cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}},
        {"an older file", [](const std::string& at, const std::string&) { WriteTestFile(at, std::string(5000, 'o')); }},
        {"a link to a file outside", [](const std::string& at, const std::string& outside) { fs::create_symlink(outside, at); }},
        {"a relative link outside", [](const std::string& at, const std::string&) { fs::create_symlink("../outside", at); }},
        {"a link to nothing outside",
         [](const std::string& at, const std::string& outside) { fs::create_symlink(outside + "-new", at); }},
        {"a hard link to a file outside", [](const std::string& at, const std::string& outside) { fs::create_hard_link(outside, at); }},
        {"a FIFO", [](const std::string& at, const std::string&) { mkfifo(at.c_str(), 0600); }},
    };
    // Each case gets a fresh TempFolder, so nothing one case puts at the name is seen by the next.
    for (const OccupiedCase& c : cases) {
        TempFolder top;
        const std::string outside = top / "outside";
        WriteTestFile(outside, "kept");
        fs::create_directory(top / "in");
        // The name is occupied before the CReceiveFolder exists, as an earlier file or another
        // process could have left it.
        c.occupy(top / "in/x", outside);
        CReceiveFolder folder(top / "in");
        EXPECT_TRUE(Receive(folder, "x", "received")) << c.name << ": " << folder.Error();
        EXPECT_EQ(ReadTestFile(top / "in/x"), "received") << c.name;
        // symlink_status does not follow links, so this checks that the name now holds a regular
        // file itself and not a link that leads elsewhere.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(top / "in/x"))) << c.name;
        // This catches a write through the hard link or the symbolic links, either of which would
        // change the outside file's contents.
        EXPECT_EQ(ReadTestFile(outside), "kept") << c.name;
        // Following the dangling link would have created this file beside the folder.
        EXPECT_FALSE(fs::exists(outside + "-new")) << c.name;
    }
}

TEST(ZModemReceiveFolder, RefusalsSayWhatAndWhere)
{
    TempFolder top;
    // A directory named "taken" occupies the name that the first case asks for.
    fs::create_directories(top / "in/taken");
    // "plain" is a regular file, so the folder "plain/sub" can never be made.
    WriteTestFile(top / "plain", "");
    const struct {
        const char* name;
        std::string folder;
        std::string file;
        std::string error;
    } cases[] = {
        {"a folder at the name", top / "in", "taken", "Cannot create " + top / "in/taken" + ": Is a directory"},
        {"a file where a folder must be", top / "plain/sub", "x", "Cannot make the folder " + top / "plain/sub"},
    };
    for (const auto& c : cases) {
        CReceiveFolder folder(c.folder);
        EXPECT_FALSE(folder.Create(c.file)) << c.name;
        // Only the start is compared: the message names the failed step and the full path, and it
        // may carry more after that.
        EXPECT_TRUE(folder.Error().starts_with(c.error)) << c.name << ": " << folder.Error();
    }
}

TEST(ZModemReceiveFolder, MakesMissingFoldersAndKeepsTheTime)
{
    TempFolder top;
    // None of a, b and c exist yet; Create must make all three.
    CReceiveFolder folder(top / "a/b/c");
    ASSERT_TRUE(folder.Create("x")) << folder.Error();
    ASSERT_TRUE(folder.Write(AsBytes("0123456789")));
    // On a complete file, the time given to Close becomes the file's modification time, in seconds
    // since the Unix epoch.
    ASSERT_TRUE(folder.Close(true, 1000000000));
    EXPECT_EQ(ReadTestFile(top / "a/b/c/x"), "0123456789");
    struct stat info;
    ASSERT_EQ(stat((top / "a/b/c/x").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
}

// What the folder gathered reaches the file on Flush and on a Close of an incomplete file.
TEST(ZModemReceiveFolder, KeepsWhatWasWritten)
{
    TempFolder top;
    CReceiveFolder folder(top.Path());
    ASSERT_TRUE(folder.Create("x"));
    ASSERT_TRUE(folder.Write(AsBytes("first ")));
    // Write gathers bytes; Flush pushes them to the file, so they can be read before Close.
    ASSERT_TRUE(folder.Flush());
    EXPECT_EQ(ReadTestFile(top / "x"), "first ");
    ASSERT_TRUE(folder.Write(AsBytes("second")));
    // Closing an incomplete file still writes the gathered bytes, but the time given is not
    // applied.
    EXPECT_TRUE(folder.Close(false, 1000000000));
    EXPECT_EQ(ReadTestFile(top / "x"), "first second");
    struct stat info;
    ASSERT_EQ(stat((top / "x").c_str(), &info), 0);
    EXPECT_NE(info.st_mtim.tv_sec, 1000000000) << "an incomplete file keeps the time it was written";
}

TEST(ZModemReceiveFolder, WriteErrorIsReported)
{
    TempFolder top;
    CReceiveFolder folder(top.Path());
    ASSERT_TRUE(folder.Create("x"));
    // The limit holds while `limit` lives. Twenty 8 KiB blocks make 160 KiB, more than the 100 KiB
    // limit allows, so some Write must fail.
    const FileSizeLimit limit(100 * 1024);
    const std::string block(8192, 'z');
    bool written = true;
    // Writes are gathered, so the failure can show on a later call than the one that crosses the
    // limit. The loop stops at the first false.
    for (int i = 0; i < 20 && written; ++i)
        written = folder.Write(AsBytes(block));
    EXPECT_FALSE(written);
    // The message names the step and the path, then gives the system's text for the error.
    EXPECT_EQ(folder.Error(), "Cannot write " + top / "x" + ": File too large");
}

TEST(ZModemReceiveFolder, RecvDirRelativeToTheProgramFolder)
{
    TempFolder home;
    setenv("BRINDLARK_HOME", home.Path().c_str(), 1);
    // A relative name is taken below the folder named by BRINDLARK_HOME; an absolute path is
    // returned as it stands.
    EXPECT_EQ(CReceiveFolder::PathFor("Received"), home / "Received");
    EXPECT_EQ(CReceiveFolder::PathFor("/srv/in"), "/srv/in");
    // EXPECT failures do not return early, so the variable is always cleared for the tests that
    // follow.
    unsetenv("BRINDLARK_HOME");
}

TEST(ZModemSendFile, OpensRegularFilesOnly)
{
    TempFolder top;
    WriteTestFile(top / "a.bin", "0123456789");
    mkfifo((top / "fifo").c_str(), 0600);
    std::string error;
    const std::unique_ptr<CSendFile> file = CSendFile::Open(top / "a.bin", error);
    ASSERT_TRUE(file) << error;
    // Name is the last part of the path, without its folders.
    EXPECT_EQ(file->Name(), "a.bin");
    EXPECT_EQ(file->Size(), 10);
    uint8_t buffer[8];
    // ReadAt fills at most the 8-byte buffer from the offset. From offset 6 of a 10-byte file only
    // 4 bytes remain, so it returns 4.
    EXPECT_EQ(file->ReadAt(6, buffer), 4);
    EXPECT_EQ(std::string(buffer, buffer + 4), "6789");
    // Reading at the end of the file returns 0 bytes.
    EXPECT_EQ(file->ReadAt(10, buffer), 0);

    const struct {
        std::string path;
        std::string reason;
    } refused[] = {
        {top / "missing", "No such file or directory"},
        {top.Path(), "not a regular file"},
        {top / "fifo", "not a regular file"},
    };
    // Each refusal gives a fixed heading, a blank line, the path, and the reason. For a missing
    // file, the reason is the system's text for the error.
    for (const auto& r : refused) {
        EXPECT_FALSE(CSendFile::Open(r.path, error));
        EXPECT_EQ(error, "Cannot open file for sending.\n\n" + r.path + ": " + r.reason);
    }
}

} // namespace
