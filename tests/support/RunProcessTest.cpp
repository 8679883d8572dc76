// The tests' subprocess helper: output and status come back, and a command that outlives its
// limit is killed with what it started and fails the test instead of hanging the run.

#include "RunProcess.h"
#include "TempFolder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Whether the process `pid` still runs (a zombie waiting for its parent does not).
bool Runs(const std::string& pid)
{
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string field, state;
    stat >> field >> field >> state;
    return stat && state != "Z" && state != "X";
}

TEST(RunProcess, ReturnsStatusOutputAndErrors)
{
    const ProcessResult r = RunProcess("read line; echo \"out $line\"; echo err >&2; exit 3", "in\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "out in\n");
    EXPECT_EQ(r.err, "err\n");
}

TEST(RunProcess, KillsACommandAtItsLimitWithWhatItStarted)
{
    TempFolder folder;
    const std::string pids = folder / "pids";
    ProcessResult r;
    const std::string command = "sleep 600 & echo $! >" + pids + "; sleep 600";
    EXPECT_NONFATAL_FAILURE(r = RunProcess(command, {}, std::chrono::seconds(1)), "killed after 1 s");
    EXPECT_EQ(r.status, -1);
    std::string background;
    std::ifstream(pids) >> background;
    ASSERT_FALSE(background.empty());
    // The kill has been sent; the background process is gone once it has been delivered.
    for (int i = 0; i < 100 && Runs(background); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Runs(background));
}

} // namespace
