// The SSH2 core against two servers independent of OpenSSH, each in its default
// configuration on 127.0.0.1: dropbear with a password log-in and tinysshd with an ed25519
// key (chacha20-poly1305, curve25519 and an ed25519 host key being all it speaks). Each time
// the shell's output of a typed command arrives, and "exit" closes the session cleanly: the
// exit status, then the channel's close, and no error.

#include "SshDaemonPeer.h"
#include "SshPump.h"

#include "ssh/CSshAlgorithms.h"
#include "ssh/CSshUserKey.h"
#include "ssh/SshKeyText.h"

#include <gtest/gtest.h>

namespace {

using Kind = CSsh2Event::Kind;

struct InteropCase {
    const char* server;
    bool publicKey;        // else the password
    const char* kex;       // what the client's order and the server's lists choose
    const char* hostKey;
    const char* cipher;

    friend void PrintTo(const InteropCase& c, std::ostream* os) { *os << c.server; }
};

class Ssh2InteropPeerTest : public ::testing::TestWithParam<InteropCase> {
protected:
    void SetUp() override
    {
        if (const std::string why = SshDaemonPeer::WhyNot(GetParam().server); !why.empty())
            GTEST_SKIP() << why;
    }
};

// The log-in: the user and password when `c` uses them; else the user alone, so that the
// core asks, and a public-key log-in with `key`.
CSsh2Client::Options LogIn(const InteropCase& c)
{
    CSsh2Client::Options options;
    options.user = SshPeer::kUser;
    options.password = c.publicKey ? "" : SshPeer::kPassword;
    options.terminal = {"vt220", 80, 24};
    return options;
}

TEST_P(Ssh2InteropPeerTest, LogsInRunsACommandAndClosesCleanly)
{
    const InteropCase& c = GetParam();
    const SshDaemonPeer peer(c.server);
    ASSERT_EQ(peer.Error(), "");
    const CSshUserKey key = CSshUserKey::Generate(SshKeyType::Ed25519, {});
    peer.AuthorizeKeys(FormatOpenSshPublicKey(key.PublicBlob().Bytes(), "test").value());

    SshPump pump(peer.Port(), LogIn(c));
    ASSERT_TRUE(pump.Connected());
    pump.SetAnswer([&](CSsh2Client& client, const CSsh2Event& event) {
        if (event.kind == Kind::CredentialsNeeded)
            client.SupplyLogin({SshPeer::kUser, true, ""});
        if (event.kind == Kind::UserKeyNeeded) {
            SshSigningKeys keys;
            keys.push_back(std::make_unique<CSshUserKey>(key));
            client.SupplyUserKeys(std::move(keys), KeyLoadFailure::CannotLoadKeys);
        }
    });
    ASSERT_TRUE(pump.RunUntil([&] { return pump.Output().find("peer> ") != std::string::npos; }))
        << pump.EndText() << "\n" << peer.Log();
    const CSshNegotiated& chosen = pump.Client().Negotiated();
    EXPECT_STREQ(chosen.kex->name, c.kex);
    EXPECT_STREQ(chosen.hostKey->name, c.hostKey);
    EXPECT_STREQ(chosen.cipherClientToServer->name, c.cipher);
    EXPECT_STREQ(chosen.cipherServerToClient->name, c.cipher);

    pump.Send("echo R=$((6*7))\r");
    ASSERT_TRUE(pump.RunUntil([&] { return pump.Output().find("R=42") != std::string::npos; }))
        << pump.EndText() << "\n" << pump.Output();
    pump.Send("exit\r");
    ASSERT_TRUE(pump.RunUntil([&] { return pump.Saw(Kind::ChannelClosed); })) << pump.EndText() << "\n" << peer.Log();
    const auto status = std::ranges::find(pump.Events(), Kind::ExitStatus, &CSsh2Event::kind);
    ASSERT_NE(status, pump.Events().end());
    EXPECT_EQ(status->value, 0u);
    EXPECT_EQ(pump.EndText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, Ssh2InteropPeerTest,
    ::testing::Values(
        InteropCase{"dropbear", false, "curve25519-sha256", "ssh-ed25519", "chacha20-poly1305@openssh.com"},
        InteropCase{"tinysshd", true, "curve25519-sha256", "ssh-ed25519", "chacha20-poly1305@openssh.com"}),
    [](const auto& info) { return std::string(info.param.server); });

} // namespace
