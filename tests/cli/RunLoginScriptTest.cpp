// End to end: a session file with the default log-in script logs in to a real telnet daemon
// through /bin/login (tests/peers/telnet-login-server), and a script file run beside it then
// runs a command on the host.

#include "RunProcess.h"
#include "TelnetPeer.h"
#include "TempFolder.h"

#include "settings/CKeyMap.h"
#include "settings/CSessionFile.h"
#include "settings/CSettings.h"
#include "transport/CTransport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

const std::string kCli = BRINDLARK_CLI;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(RunLoginScript, DefaultLoginScriptLogsInAndAScriptRunsACommand)
{
    for (const char* kind : {"busybox", "inetutils"}) {
        SCOPED_TRACE(kind);
        TelnetPeer peer(kind, TelnetPeer::Family::IPv4, "telnet-login-server");
        ASSERT_EQ(peer.Error(), "");
        TempFolder folder;
        CSettings settings;   // the default "Script" is the log-in script
        settings.SetInt(Setting::HostType, HOST_TELNET);
        settings.SetString(Setting::HostName, peer.Host());
        settings.SetInt(Setting::Port, peer.Port());
        settings.SetInt(Setting::LoginScript, 1);
        settings.SetString(Setting::UserID, "brindlark");
        settings.SetString(Setting::Password, "login-secret");
        const std::string session = folder / "login.ZRN";
        ASSERT_TRUE(CSessionFile::Save(session, settings, CKeyMap()));
        const std::string script = folder / "command.bts";
        std::ofstream(script) << "term.Wait('" << TelnetPeer::kShellPrompt << "');\r\n"
                              << "term.Send('echo R=$((6*7))<CR>');\r\n"
                              << "sys.MessageBox(term.Wait('R=42'));\r\n";

        const ProcessResult r = RunProcess(kCli + " run --timeout 120 --session " + session + " --script " + script,
                                           {}, std::chrono::seconds(150));
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_TRUE(Contains(r.err, "Secure Brindlark: R=42\n")) << r.err;
        EXPECT_TRUE(Contains(r.out, "login: brindlark\"")) << r.out;
        EXPECT_TRUE(Contains(r.out, "\"R=42\"")) << r.out;
    }
}

} // namespace
