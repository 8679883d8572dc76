// The run front end on the loopback line as a user runs it: typed text, settings, the JSON
// dump with the connection state, and bad invocations.

#include "RunProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string kCli = BRINDLARK_CLI;

ProcessResult InvokeRun(const std::string& args)
{
    return RunProcess(kCli + " run " + args);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct RunCase {
    const char* args;
    std::vector<const char*> parts;
};

TEST(RunCommand, TypesOnTheLoopbackLineAndDumpsTheScreen)
{
    const RunCase cases[] = {
        {"--local --type 'hello<CR><LF>' --type world",
         {"\"screen\":[\"hello\",\"world\",\"\"", "\"cursor\":{\"row\":1,\"column\":5", "\"connection\":\"Connected\"}",
          "\"settings\":{\"HostType\":2}"}},
        {"--local --set LocalEcho=1 --type a --type b", {"\"screen\":[\"aabb\"", "\"LocalEcho\":1"}},
        // The query comes back and is answered; the answer comes back as well.
        {"--local --type '<ESC>[6n'", {"\"replies\":\"<ESC>[1;1R\""}},
        {"--local --set LoginScript=1 --set 'Script=x=1;' --timeout 30", {"\"requests\":[\"script user x=1;\"]"}},
        {"--local", {"\"screen\":[\"\",", "\"connection\":\"Connected\""}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.args);
        const ProcessResult r = InvokeRun(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.ends_with('\n')) << r.out;
        for (const char* part : c.parts)
            EXPECT_TRUE(Contains(r.out, part)) << part << "\n" << r.out;
    }
}

TEST(RunCommand, BadInvocationsFailWithOneLine)
{
    const char* const cases[] = {
        "",
        "--type abc",
        "--local --type '\\xZZ'",
        "--local --type",
        "--local --timeout 0",
        "--local --timeout soon",
        "--local --set NoSuchKey=1",
        "--local --set Pages=100000",
        "--session /dev/zero --timeout 1",
        "--local --session /dev/zero",
        "--local --bogus",
        "--local --create-key",
        "--set HostType=5 --set HostName=127.0.0.1 --set SshUser=u --passphrase-env NO_SUCH_VARIABLE --create-key",
    };
    for (const char* args : cases) {
        const ProcessResult r = InvokeRun(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
}

} // namespace
