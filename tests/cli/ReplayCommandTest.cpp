// The replay front end as a user runs it: options, input, exit status and the JSON dump.

#include "RunProcess.h"

#include <gtest/gtest.h>

namespace {

const std::string kCli = BRINDLARK_CLI;

ProcessResult Replay(const std::string& args, const std::string& input)
{
    return RunProcess(kCli + " replay " + args, input);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(ReplayCommand, DumpsScreenCursorRepliesAndRequests)
{
    const ProcessResult r = Replay("-", "\x1b[2J\x1b[3;5H\x1b[1;31mh\xe9\x1b[0m\x1b[6n\x1b[5i\x01\x1b[4i\x1b#6\a");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with('\n')) << r.out;
    for (const char* part : {
             "\"columns\":80,\"lines\":24,\"pages\":6,\"page\":0",
             "\"cursor\":{\"row\":2,\"column\":6,\"status_line\":false}",
             "\"screen\":[\"\",\"\",\"    h\xc3\xa9\",",
             "\"attributes\":[[],[],[[4,5,\"0x0901\"]],",
             "\"line_attributes\":[0,0,1,0,",
             "\"status_line\":null",
             "\"history\":[]",
             "\"replies\":\"<ESC>[3;7R\"",
             "\"settings\":{}",
             "\"requests\":[\"printer-controller on\",\"printer-data ^A\",\"printer-controller off\",\"bell\"]",
         })
        EXPECT_TRUE(Contains(r.out, part)) << part << "\n" << r.out;
}

TEST(ReplayCommand, SettingsByKeyNameAndChunks)
{
    const ProcessResult r = Replay("--set Columns=132 --set TabList[3]=1 --set 'AnswerBack=hi<CR>' --chunk 1 -",
                                   "\t!\x05\x1b[2$~\x1b[1$}status");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\"columns\":132")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\"screen\":[\"   !\"")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\"replies\":\"hi<CR>\"")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\"status_line\":\"status\"")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\"settings\":{\"StatusLine\":1,\"AnswerBack\":\"hi\\u000d\",\"Columns\":132}")) << r.out;
}

TEST(ReplayCommand, ReadsAFile)
{
    const ProcessResult r = RunProcess(kCli + " replay " + BRINDLARK_SOURCE_DIR + "/examples/welcome.vt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\xe2\x94\x8c\xe2\x94\x80")) << r.out;   // line drawing: ┌─
}

TEST(ReplayCommand, BadInvocationsFailWithOneLine)
{
    const char* const cases[] = {
        "--set NoSuchKey=1 -",
        "--set Columns=wide -",
        "--set Columns -",
        "--set TabList[x]=1 -",
        "--set HostScript=1 -",
        "--set Columns=0 -",
        "--set Pages=100000 -",
        "--set TabList[999]=1 -",
        "--chunk 0 -",
        "--bogus -",
        "/nonexistent/file",
        "- extra",
    };
    for (const char* args : cases) {
        const ProcessResult r = Replay(args, "");
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
    EXPECT_EQ(RunProcess(kCli + " frobnicate").status, 2);
}

// The input is fed as it is read: an input far larger than the memory the program may take
// is replayed all the same, with the same screen as a short one.
TEST(ReplayCommand, StreamsItsInput)
{
    const std::string limit = "ulimit -v 131072; ";   // KiB
    if (RunProcess(limit + kCli + " replay -", "").status != 0)
        GTEST_SKIP() << "this build takes more address space than the limit before it reads anything";
    const std::string input = "{ head -c 268435456 /dev/zero; printf end; }";
    const ProcessResult r = RunProcess("(" + limit + input + " | " + kCli + " replay -)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\"screen\":[\"end\",")) << r.out.substr(0, 200);
}

} // namespace
