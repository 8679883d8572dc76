// File objects on what is not a plain file on a roomy disk: a FIFO whose other end never
// comes or never writes, a full device, a pipe whose reader has gone. A script blocked on one
// ends with its session; a failed write is a script error, never the end of the program.

#include "HangGuard.h"
#include "SessionFixture.h"
#include "TempFolder.h"

#include "script/CScriptList.h"

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

using Messages = std::vector<std::string>;

// A folder with a FIFO in it, which outlives the session below.
struct FifoFolder {
    FifoFolder() { EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0); }

    TempFolder folder;
    const std::string fifo = folder / "fifo";
};

// A loopback session and a FIFO.
struct FifoSession : FifoFolder, SessionFixture {
    FifoSession() { Open(HOST_ECHO); }

    // `script` with every "FIFO" replaced by the FIFO's path.
    std::string WithFifo(std::string script) const
    {
        for (size_t at; (at = script.find("FIFO")) != std::string::npos;)
            script.replace(at, 4, fifo);
        return script;
    }
};

TEST(ScriptFiles, ClosingTheSessionEndsScriptsBlockedOnAFifo)
{
    const char* blocked[] = {
        "f = sys.OpenFile('FIFO', 'r'); f.ReadLine();",
        "f = sys.OpenFile('FIFO', 'r'); f.Read(5);",
        "sys.OpenFile('FIFO', 'w');",
        "s = 'x'; while (s.Length < 1048576) s = s + s; f = sys.OpenFile('FIFO', 'r+'); f.Write(s);",
    };
    for (const char* script : blocked) {
        SCOPED_TRACE(script);
        HangGuard guard(std::string("closing the session of ") + script);
        auto s = std::make_unique<FifoSession>();
        s->doc.StartScript(s->WithFifo(std::string("sys.MessageBox('ready'); ") + script + " sys.MessageBox('done');"),
                           false, false);
        ASSERT_TRUE(s->RunUntil([&s] { return !s->prompt.Shown().empty(); }));
        // Still blocked a moment later.
        s->ui.RunPending(std::chrono::milliseconds(200));
        EXPECT_TRUE(s->doc.Scripts().AnyRunning());
        EXPECT_EQ(s->prompt.Shown(), Messages{"message: ready"});
        s.reset();
    }
}

TEST(ScriptFiles, AFailedWriteIsAScriptError)
{
    HangGuard guard("failed writes");
    struct WriteCase {
        const char* what;
        const char* script;
        const char* file;   // in the error
    };
    const WriteCase cases[] = {
        {"a full device", "f = sys.OpenFile('/dev/full', 'w'); f.Write('x');", "/dev/full"},
        {"a pipe whose reader has gone",
         "r = sys.OpenFile('FIFO', 'r'); w = sys.OpenFile('FIFO', 'w'); r.Close(); w.Write('x');", "FIFO"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        FifoSession s;
        s.doc.StartScript(s.WithFifo(std::string(c.script) + " sys.MessageBox('not reached');"), false, false);
        ASSERT_TRUE(s.RunUntil([&s] { return !s.prompt.Shown().empty() && !s.doc.Scripts().AnyRunning(); }));
        EXPECT_EQ(s.prompt.Shown(), Messages{s.WithFifo(std::string("message: Script Error:\n\n<No Name> (Line 1) : "
                                                                    "E1086 Cannot write file: \"") + c.file + "\"")});
    }
}

} // namespace
