// The run front end against real telnet daemons: every form of target the program's command
// line takes, a session file loaded before the --set options, and a refused connection.

#include "LoopbackListener.h"
#include "RunProcess.h"
#include "TelnetPeer.h"
#include "TempFolder.h"

#include "settings/CKeyMap.h"
#include "settings/CSessionFile.h"
#include "settings/CSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const std::string kCli = BRINDLARK_CLI;
// The commands' own deadline (--timeout 60), and a limit above it for the command.
const std::string kTimeout = " --timeout 60";
constexpr std::chrono::seconds kLimit{90};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct TargetCase {
    const char* name;
    TelnetPeer::Family family;
    std::string (*target)(int port);
};

TEST(RunTelnetCommand, EveryFormOfTarget)
{
    const TargetCase cases[] = {
        {"-H host port", TelnetPeer::Family::IPv4, [](int port) { return "-H 127.0.0.1 " + std::to_string(port); }},
        {"telnet: address", TelnetPeer::Family::IPv4,
         [](int port) { return "telnet://127.0.0.1:" + std::to_string(port) + "/"; }},
        {"host:port", TelnetPeer::Family::IPv4, [](int port) { return "localhost:" + std::to_string(port); }},
        {"IPv6 [host]:port", TelnetPeer::Family::IPv6, [](int port) { return "'[::1]:" + std::to_string(port) + "'"; }},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetPeer peer("busybox", c.family);
        ASSERT_EQ(peer.Error(), "");
        const ProcessResult r =
            RunProcess(kCli + " run" + kTimeout + " --type 'echo R=$((6*7))<CR>' " + c.target(peer.Port()), {}, kLimit);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "\"R=42\"")) << r.out;
        EXPECT_TRUE(Contains(r.out, "\"connection\":\"Connected\"}")) << r.out;
    }
}

// The session file is loaded first (vt320, 132 columns, 25 lines), then --set changes it
// (36 lines): the host sees the terminal type and the size that result.
TEST(RunTelnetCommand, SessionFileThenSettings)
{
    TelnetPeer peer("inetutils");
    ASSERT_EQ(peer.Error(), "");
    TempFolder folder;
    CSettings settings;
    CKeyMap keyMap;
    settings.SetInt(Setting::TermID, 1);
    settings.SetInt(Setting::Columns, 132);
    settings.SetInt(Setting::Lines, 25);
    ASSERT_TRUE(CSessionFile::Save(folder / "vt320.ZRN", settings, keyMap));
    const ProcessResult r = RunProcess(kCli + " run --session " + folder / "vt320.ZRN" + " --set Lines=36" + kTimeout +
                                           " --type 'echo S=$(stty size) T=$TERM<CR>' -H 127.0.0.1 " +
                                           std::to_string(peer.Port()),
                                       {}, kLimit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\"S=36 132 T=vt320\"")) << r.out;
}

// The host ends the session: the dump says so.
TEST(RunTelnetCommand, HostEndsTheSession)
{
    TelnetPeer peer("busybox");
    ASSERT_EQ(peer.Error(), "");
    const std::string command = kCli + " run" + kTimeout + " --type 'exit<CR>' 127.0.0.1:" + std::to_string(peer.Port());
    const ProcessResult r = RunProcess(command, {}, kLimit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\"connection\":\"Closed\"}")) << r.out;
}

// --capture keeps the session's text as the desktop's capture does: the host's output, line
// by line, in the file.
TEST(RunTelnetCommand, CaptureKeepsTheSessionText)
{
    TelnetPeer peer("busybox");
    ASSERT_EQ(peer.Error(), "");
    TempFolder folder;
    const ProcessResult r = RunProcess(kCli + " run" + kTimeout + " --capture " + folder / "capture.txt" +
                                           " --type 'echo C=$((6*7))<CR>' -H 127.0.0.1 " + std::to_string(peer.Port()),
                                       {}, kLimit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(ReadWholeFile(folder / "capture.txt"), "\nC=42\n")) << ReadWholeFile(folder / "capture.txt");
}

TEST(RunTelnetCommand, RefusedConnectionFails)
{
    const ProcessResult r = RunProcess(kCli + " run -H 127.0.0.1 " + std::to_string(FreeLoopbackPort()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot connect to remote host.\n");
    EXPECT_EQ(r.out, "");
}

TEST(RunTelnetCommand, BadTargetsFailWithOneLine)
{
    const char* const cases[] = {
        "-H",
        "-H host 2a",
        "-F a b",
        "-X host",
        "-P host",
        "-S login.bts host",
        "host more extra",
        "--local host",
        "--session /no/such/file.ZRN host",
        "--send /no/such/file host",
        "--capture /no/such/folder/capture.txt host",
    };
    for (const char* args : cases) {
        const ProcessResult r = RunProcess(kCli + " run " + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
}

} // namespace
