// The run front end with scripts on the loopback line: script files, the session file's
// log-in script, message boxes on standard error, input box answers, and the three ways a
// scripted run ends (done, script error, out of time).

#include "RunProcess.h"
#include "TempFolder.h"

#include "settings/CKeyMap.h"
#include "settings/CSessionFile.h"
#include "settings/CSettings.h"
#include "transport/CTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <sys/stat.h>

namespace {

const std::string kCli = BRINDLARK_CLI;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct ScriptRunCase {
    const char* name;
    const char* options;   // before --script FILE
    const char* script;
    int status;
    std::vector<std::string> errParts;
};

TEST(RunScriptCommand, RunsScriptFilesInTheSession)
{
    const ScriptRunCase cases[] = {
        {"WaitsForTheEcho", "--local", "term.Send('Password:x'); sys.MessageBox(term.Wait('word:'));", 0,
         {"Secure Brindlark: word:\n"}},
        {"MessageBoxOnOneLineWithItsDefault", "--local",
         "sys.MessageBox('' + sys.MessageBox('a<CR><LF>b<LF>c', 'Title', 260));", 0,
         {"Title: a b c\n", "Secure Brindlark: 7\n"}},
        {"InputBoxesTakeTheInputsInOrder", "--local --input one --input two",
         "sys.MessageBox(sys.InputBox('a') + '/' + sys.InputBox('b') + '/' + sys.InputBox('c'));", 0,
         {"Secure Brindlark: one/two/\n"}},
        {"ScriptError", "--local", "x = 1;\nterm.Nope();", 3,
         {"Script Error:\n\n", " (Line 2) : E1051 Invalid method name: \"Nope\"\n"}},
        {"OutOfTime", "--local --timeout 1", "term.Wait('never');", 4, {}},
    };
    for (const ScriptRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string script = folder / "run.bts";
        std::ofstream(script) << c.script;
        const ProcessResult r = RunProcess(kCli + " run " + c.options + " --script " + script);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Contains(r.out, "\"connection\":\"Connected\"}")) << r.out;
        for (const std::string& part : c.errParts)
            EXPECT_TRUE(Contains(r.err, part)) << part << "\n" << r.err;
    }
}

// --session alone opens the session file as the program does: connected, with its log-in
// script running beside the --script.
TEST(RunScriptCommand, SessionFileRunsItsLoginScript)
{
    TempFolder folder;
    CSettings settings;
    settings.SetInt(Setting::HostType, HOST_ECHO);
    settings.SetInt(Setting::LoginScript, 1);
    settings.SetString(Setting::UserID, "alice");
    settings.SetString(Setting::Script, "term.Wait('go'); sys.MessageBox('log-in script for ' + term.UserID);");
    const std::string session = folder / "loop.ZRN";
    ASSERT_TRUE(CSessionFile::Save(session, settings, CKeyMap()));
    const std::string script = folder / "go.bts";
    std::ofstream(script) << "term.Send('go');";

    const std::string command = kCli + " run --timeout 60 --session " + session + " --script " + script;
    const ProcessResult r = RunProcess(command, {}, std::chrono::seconds(90));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "Secure Brindlark: log-in script for alice\n")) << r.err;
}

TEST(RunScriptCommand, MissingScriptFileIsABadInvocation)
{
    const ProcessResult r = RunProcess(kCli + " run --local --script /nonexistent/script.bts");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// A script that waits on a FIFO for ever still ends with the run's time, and one that opens
// file after file ends with its error, not with the program.
TEST(RunScriptCommand, FilesThatBlockOrRunOutEndTheRunCleanly)
{
    TempFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string shell;   // before the command
        std::string script;
        int status;
        std::string errPart;
    };
    const Case cases[] = {
        {"ReadFromAFifoWithoutWriter", "", "f = sys.OpenFile('" + fifo + "', 'r'); f.ReadLine();", 4, ""},
        {"OpenAFifoWithoutReader", "", "sys.OpenFile('" + fifo + "', 'w');", 4, ""},
        {"OpenFileAfterFile", "ulimit -n 256; ",
         "i = 0; while (1) { a[i] = sys.OpenFile('/dev/null', 'r'); i = i + 1; }", 3,
         "E1090 Cannot open file: \"/dev/null\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = folder / "run.bts";
        std::ofstream(script) << c.script;
        // `timeout` only keeps a hang from stopping the test run.
        const ProcessResult r =
            RunProcess(c.shell + "timeout -s KILL 60 " + kCli + " run --local --timeout 1 --script " + script);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Contains(r.err, c.errPart)) << r.err;
    }
}

} // namespace
