// The run front end against a real sshd (tests/peers/ssh-server): password log-in with the
// shell's output on the screen, a refused password, and the host key remembered after it
// was accepted once and refused once it has changed, public-key log-in with a key pair
// the key store created, the shell's pseudo-terminal following the terminal's size as a
// script and the host change it, and "ssh://user@host:port" targets with password and
// keyboard-interactive (PAM) log-in. Against a server of today's algorithms only: public-key
// log-in with each source of keys (an ed25519 key the store created, authorized by its RFC 4716
// or its one-line export, an encrypted OpenSSH key file, an RSA key in a real ssh-agent
// signing with rsa-sha2-*), a locked or damaged key file skipped, and the host key found in a
// hashed known_hosts entry, or refused when the entry holds another key.

#include "RunProcess.h"
#include "TempFolder.h"

#include "../ssh/SshPeer.h"
#include "../ssh/SshTestAgent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

const std::string kCli = BRINDLARK_CLI;
constexpr std::chrono::seconds kLimit{90};
const std::string kNewHostKeyRefused = "Connection aborted.";
const std::string kChangedHostKey = "different from the previously recorded key";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// `run` of an SSH2 session to `peer` as the test user, its key store in `home`, with the
// password `password` and the further options `extra`; types a command whose output is "R=42".
// `home` is also HOME, so that the user's OpenSSH files (~/.ssh) are the test's own, and the
// agent is the one `agentSocket` names (none when empty).
ProcessResult RunSsh(const SshPeer& peer, const TempFolder& home, const std::string& password, const std::string& extra,
                     const std::string& logIn = "--password-env PW", const std::string& agentSocket = "")
{
    return RunProcess("HOME=" + home.Path() + " SSH_AUTH_SOCK='" + agentSocket + "' BRINDLARK_HOME=" + home.Path() +
                          " PW='" + password + "' " + kCli +
                          " run --timeout 60 --set HostType=5 --set HostName=127.0.0.1 --set Port=" +
                          std::to_string(peer.Port()) + " --set SshUser=" + SshPeer::kUser + " " + logIn + " " +
                          extra + " --type 'echo R=$((6*7))<CR>'",
                      {}, kLimit);
}

class RunSshCommand : public testing::Test {
protected:
    void SetUp() override
    {
        if (!SshPeer::Installed() || !SshPeer::CanLogIn())
            GTEST_SKIP() << "needs sshd and root for the test user";
    }
    TempFolder home;
};

TEST_F(RunSshCommand, PasswordLogInShowsTheShellOutput)
{
    SshPeer peer;
    ASSERT_EQ(peer.Error(), "");
    const ProcessResult r = RunSsh(peer, home, SshPeer::kPassword, "--accept-new-host-key");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\"R=42\"")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\"connection\":\"Connected\"}")) << r.out;
    // A session made without a session file ends lines with LF and wraps.
    EXPECT_TRUE(Contains(r.out, "\"AutoWrap\":1")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\"NewLine\":0")) << r.out;
}

TEST_F(RunSshCommand, SetOptionsOverrideTheSshDefaults)
{
    SshPeer peer;
    ASSERT_EQ(peer.Error(), "");
    const ProcessResult r =
        RunSsh(peer, home, SshPeer::kPassword, "--accept-new-host-key --set NewLine=1 --set AutoWrap=0");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\"R=42\"")) << r.out;
    EXPECT_FALSE(Contains(r.out, "\"NewLine\"")) << r.out;
    EXPECT_FALSE(Contains(r.out, "\"AutoWrap\"")) << r.out;
}

TEST_F(RunSshCommand, WrongPasswordFailsWithItsMessage)
{
    SshPeer peer;
    ASSERT_EQ(peer.Error(), "");
    const ProcessResult r = RunSsh(peer, home, "not-the-password", "--accept-new-host-key");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Contains(r.err, "Connection aborted.")) << r.err;
    EXPECT_FALSE(Contains(r.out, "R=42")) << r.out;
}

// An unknown key is refused without --accept-new-host-key; once accepted it is remembered;
// another server's key under the same host name is refused with the changed-key message.
TEST_F(RunSshCommand, HostKeyRememberedAndChangedKeyRefused)
{
    {
        SshPeer peer;
        ASSERT_EQ(peer.Error(), "");
        const ProcessResult refused = RunSsh(peer, home, SshPeer::kPassword, "");
        EXPECT_EQ(refused.status, 1) << refused.out;
        EXPECT_TRUE(Contains(refused.err, kNewHostKeyRefused)) << refused.err;
        ASSERT_EQ(RunSsh(peer, home, SshPeer::kPassword, "--accept-new-host-key").status, 0);
        const ProcessResult remembered = RunSsh(peer, home, SshPeer::kPassword, "");
        ASSERT_EQ(remembered.status, 0) << remembered.err;
        EXPECT_TRUE(Contains(remembered.out, "\"R=42\"")) << remembered.out;
    }
    SshPeer otherServer;   // a fresh host key
    ASSERT_EQ(otherServer.Error(), "");
    const ProcessResult changed = RunSsh(otherServer, home, SshPeer::kPassword, "--accept-new-host-key");
    EXPECT_EQ(changed.status, 1) << changed.out;
    EXPECT_TRUE(Contains(changed.err, kChangedHostKey)) << changed.err;
}

TEST_F(RunSshCommand, PublicKeyLogInWithTheStoredKey)
{
    // The log-in signs with ssh-dss, which the peer is configured for.
    const ProcessResult created =
        RunProcess("BRINDLARK_HOME=" + home.Path() + " PW=key-phrase " + kCli +
                       " keystore --protocol 2 --type dsa --passphrase-env PW create " + SshPeer::kUser,
                   {}, kLimit);
    ASSERT_EQ(created.status, 0) << created.err;
    SshPeer peer;
    ASSERT_EQ(peer.Error(), "");
    peer.AuthorizeKeys(SshPeer::AuthorizedKeyLine(std::ifstream(home / (std::string(SshPeer::kUser) + ".pub"))));
    const ProcessResult r = RunSsh(peer, home, "key-phrase", "--accept-new-host-key", "--passphrase-env PW");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\"R=42\"")) << r.out;
}

// Public-key log-in for a user without a stored key: the creation offer is cancelled, unless
// --create-key answers it with the user and the passphrase; the pair created then is in the
// store, and once its exported public key is authorised on the server it logs in. The pair is
// of the default type, ed25519, the only one the server takes.
TEST_F(RunSshCommand, CreateKeyAnswersTheOfferForAUserWithoutKey)
{
    SshPeer peer("3des-cbc,aes128-cbc,aes256-cbc", "PubkeyAcceptedAlgorithms ssh-ed25519");
    ASSERT_EQ(peer.Error(), "");
    const std::string pubFile = home / (std::string(SshPeer::kUser) + ".pub");
    const ProcessResult cancelled = RunSsh(peer, home, "key-phrase", "--accept-new-host-key", "--passphrase-env PW");
    EXPECT_EQ(cancelled.status, 1) << cancelled.out;
    EXPECT_TRUE(Contains(cancelled.err, "Connection aborted.")) << cancelled.err;
    EXPECT_FALSE(std::ifstream(pubFile).is_open());

    // Created and loaded, but the server does not know the key yet: the log-in is refused.
    const ProcessResult created =
        RunSsh(peer, home, "key-phrase", "--accept-new-host-key", "--passphrase-env PW --create-key");
    EXPECT_EQ(created.status, 1) << created.out;
    EXPECT_TRUE(Contains(created.err, "Your keys have been created.")) << created.err;
    EXPECT_TRUE(Contains(created.err, pubFile)) << created.err;
    const ProcessResult exported = RunProcess("BRINDLARK_HOME=" + home.Path() + " PW=key-phrase " + kCli +
                                                  " keystore --protocol 2 --passphrase-env PW export " + SshPeer::kUser,
                                              {}, kLimit);
    ASSERT_EQ(exported.status, 0) << exported.err;
    peer.AuthorizeKeys(SshPeer::AuthorizedKeyLine(std::istringstream(exported.out)));

    const ProcessResult r = RunSsh(peer, home, "key-phrase", "", "--passphrase-env PW --create-key");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\"R=42\"")) << r.out;
    EXPECT_FALSE(Contains(r.err, "Your keys have been created.")) << r.err;
}

// The size a script sets goes to the shell at once, and so does a size the host asks for
// (DECSCPP, "CSI 80 $ |"): `stty size` on the host shows each.
TEST_F(RunSshCommand, ShellFollowsTheTerminalSize)
{
    SshPeer peer;
    ASSERT_EQ(peer.Error(), "");
    const std::string script = home / "resize.bts";
    std::ofstream(script) << "term.Wait('peer> ');\n"
                             "term.Columns = 132;\n"
                             "term.Lines = 36;\n"
                             "term.Send('stty size<CR>');\n"
                             "term.Wait('36 132');\n"
                             // The prompt after "36 132" may have come already: wait for the
                             // printf's own output ("\162" keeps the echoed command from matching)
                             // and the prompt after it.
                             "term.Send(\"printf '\\\\033[80$|\\\\162esized\\\\n'<CR>\");\n"
                             "term.Wait('resized');\n"
                             "term.Wait('peer> ');\n"
                             "term.Send('stty size<CR>');\n"
                             "term.Wait('36 80');\n";
    std::ostringstream command;
    command << "HOME=" << home.Path() << " BRINDLARK_HOME=" << home.Path() << " PW=" << SshPeer::kPassword << " "
            << kCli
            << " run --timeout 60 --set HostType=5 --set HostName=127.0.0.1 --set Port=" << peer.Port()
            << " --set SshUser=" << SshPeer::kUser << " --password-env PW --accept-new-host-key --script " << script;
    const ProcessResult r = RunProcess(command.str(), {}, kLimit);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_TRUE(Contains(r.out, "36 80")) << r.out;
}

struct UrlCase {
    const char* name;
    const char* serverConfig;

    friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
};

class RunSshUrl : public RunSshCommand, public testing::WithParamInterface<UrlCase> {};

TEST_P(RunSshUrl, LogsInAsTheAddressSays)
{
    const UrlCase& c = GetParam();
    SshPeer peer("aes128-cbc", c.serverConfig);
    ASSERT_EQ(peer.Error(), "");
    const ProcessResult r = RunProcess("HOME=" + home.Path() + " BRINDLARK_HOME=" + home.Path() + " PW='" +
                                           SshPeer::kPassword + "' " + kCli +
                                           " run --timeout 60 --password-env PW --accept-new-host-key"
                                           " --type 'echo R=$((6*7))<CR>' ssh://" + SshPeer::kUser +
                                           "@127.0.0.1:" + std::to_string(peer.Port()),
                                       {}, kLimit);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "\"R=42\"")) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "\"HostType\":5")) << r.out;
}

const char* const kPam = "UsePAM yes\nKbdInteractiveAuthentication yes\nPasswordAuthentication no";

INSTANTIATE_TEST_SUITE_P(
    Table, RunSshUrl,
    testing::Values(UrlCase{"Password", ""}, UrlCase{"KeyboardInteractive", kPam}),
    [](const auto& info) { return info.param.name; });

// A server of today's algorithms (curve25519, an ed25519 host key, chacha20-poly1305) that
// takes only public keys of `keyAlgorithms`.
std::string ModernServerConfig(const std::string& keyAlgorithms)
{
    return "PubkeyAcceptedAlgorithms " + keyAlgorithms + "\nAuthenticationMethods publickey";
}

const SshPeer::Algorithms kModern{"curve25519-sha256", "ssh-ed25519"};
constexpr const char* kModernCipher = "chacha20-poly1305@openssh.com";

// Where the key of a log-in comes from; each makes it in the test's home (or its agent) and
// gives the authorized_keys line.
class RunSshPublicKey;
using KeySource = std::string (*)(RunSshPublicKey& test);

struct PublicKeyCase {
    const char* name;
    KeySource makeKey;
    const char* passphrase;      // --passphrase-env's value
    const char* keyAlgorithms;   // the only ones the server accepts

    friend void PrintTo(const PublicKeyCase& c, std::ostream* os) { *os << c.name; }
};

class RunSshPublicKey : public RunSshCommand, public testing::WithParamInterface<PublicKeyCase> {
public:
    using RunSshCommand::home;
    std::optional<CTestAgent> agent;   // the agent a key source started
};

// An ed25519 pair the store creates for the test user with the passphrase "store-phrase"; its
// authorized_keys line.
std::string CreateStoredEd25519Key(const TempFolder& home)
{
    const ProcessResult created =
        RunProcess("BRINDLARK_HOME=" + home.Path() + " PW=store-phrase " + kCli +
                       " keystore --protocol 2 --type ed25519 --passphrase-env PW create " + SshPeer::kUser,
                   {}, kLimit);
    EXPECT_EQ(created.status, 0) << created.err;
    return SshPeer::AuthorizedKeyLine(std::ifstream(home / (std::string(SshPeer::kUser) + ".pub")));
}

std::string StoreEd25519Key(RunSshPublicKey& test)
{
    return CreateStoredEd25519Key(test.home);
}

// The stored key's one-line export, as authorized_keys takes it.
std::string StoreKeyExportedForOpenSsh(RunSshPublicKey& test)
{
    CreateStoredEd25519Key(test.home);
    const ProcessResult exported =
        RunProcess("BRINDLARK_HOME=" + test.home.Path() + " PW=store-phrase " + kCli +
                       " keystore --protocol 2 --passphrase-env PW export-openssh " + SshPeer::kUser,
                   {}, kLimit);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(exported.out.starts_with("ssh-ed25519 AAAA")) << exported.out;
    EXPECT_TRUE(exported.out.ends_with(std::string(" ") + SshPeer::kUser + "\n")) << exported.out;
    EXPECT_EQ(std::ranges::count(exported.out, '\n'), 1) << exported.out;
    return exported.out;
}

std::string EncryptedEd25519File(RunSshPublicKey& test)
{
    std::filesystem::create_directory(test.home / ".ssh");
    const std::string path = test.home / ".ssh/id_ed25519";
    const ProcessResult made = RunProcess("ssh-keygen -q -t ed25519 -N file-phrase -C file-key -f " + path);
    EXPECT_EQ(made.status, 0) << made.err;
    return ReadWholeFile(path + ".pub");
}

std::string AgentRsaKey(RunSshPublicKey& test)
{
    test.agent.emplace();
    return FormatOpenSshPublicKey(test.agent->AddKey("rsa", "-t rsa -b 3072").Bytes(), "agent-key").value_or("");
}

TEST_P(RunSshPublicKey, LogsInWithTheKey)
{
    const PublicKeyCase& c = GetParam();
    SshPeer peer(kModernCipher, ModernServerConfig(c.keyAlgorithms), kModern);
    ASSERT_EQ(peer.Error(), "");
    peer.AuthorizeKeys(c.makeKey(*this));
    const ProcessResult r = RunSsh(peer, home, c.passphrase, "--accept-new-host-key", "--passphrase-env PW",
                                   agent ? agent->Socket() : "");
    ASSERT_EQ(r.status, 0) << r.err << peer.Log();
    EXPECT_TRUE(Contains(r.out, "\"R=42\"")) << r.out;
    EXPECT_TRUE(Contains(peer.Log(), "Accepted publickey for " + std::string(SshPeer::kUser))) << peer.Log();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunSshPublicKey,
    testing::Values(PublicKeyCase{"StoreEd25519", StoreEd25519Key, "store-phrase", "ssh-ed25519"},
                    PublicKeyCase{"StoreKeyOneLineExport", StoreKeyExportedForOpenSsh, "store-phrase", "ssh-ed25519"},
                    PublicKeyCase{"EncryptedKeyFile", EncryptedEd25519File, "file-phrase", "ssh-ed25519"},
                    PublicKeyCase{"AgentRsaSha512", AgentRsaKey, "", "rsa-sha2-512"},
                    PublicKeyCase{"AgentRsaSha256", AgentRsaKey, "", "rsa-sha2-256"}),
    [](const auto& info) { return info.param.name; });

// A key file that the passphrase does not open is skipped with a message; the log-in goes on
// with the keys that are left (here the store's, which the server takes).
TEST_F(RunSshCommand, LockedKeyFileIsSkipped)
{
    SshPeer peer(kModernCipher, ModernServerConfig("ssh-ed25519"), kModern);
    ASSERT_EQ(peer.Error(), "");
    peer.AuthorizeKeys(CreateStoredEd25519Key(home));
    std::filesystem::create_directory(home / ".ssh");
    ASSERT_EQ(RunProcess("ssh-keygen -q -t ed25519 -N other-phrase -f " + (home / ".ssh/id_ed25519")).status, 0);
    std::ofstream(home / ".ssh/id_rsa") << "not a key\n";

    const ProcessResult r = RunSsh(peer, home, "store-phrase", "--accept-new-host-key", "--passphrase-env PW");
    ASSERT_EQ(r.status, 0) << r.err << peer.Log();
    EXPECT_TRUE(Contains(r.out, "\"R=42\"")) << r.out;
    const std::string skipped = "The key file is skipped: " + home.Path() + "/.ssh/";
    EXPECT_TRUE(Contains(r.err, skipped + "id_ed25519: the passphrase is wrong")) << r.err;
    EXPECT_TRUE(Contains(r.err, skipped + "id_rsa: not a valid private key file")) << r.err;
}

// A user without a stored key whose key file gives a key is not offered to create a pair (here
// --create-key would take the offer): the file's key logs in.
TEST_F(RunSshCommand, KeyFileSparesTheCreationOffer)
{
    SshPeer peer(kModernCipher, ModernServerConfig("ssh-ed25519"), kModern);
    ASSERT_EQ(peer.Error(), "");
    std::filesystem::create_directory(home / ".ssh");
    const std::string keyFile = home / ".ssh/id_ed25519";
    ASSERT_EQ(RunProcess("ssh-keygen -q -t ed25519 -N key-phrase -f " + keyFile).status, 0);
    peer.AuthorizeKeys(ReadWholeFile(keyFile + ".pub"));

    const ProcessResult r =
        RunSsh(peer, home, "key-phrase", "--accept-new-host-key", "--passphrase-env PW --create-key");
    ASSERT_EQ(r.status, 0) << r.err << peer.Log();
    EXPECT_TRUE(Contains(r.out, "\"R=42\"")) << r.out;
    EXPECT_FALSE(Contains(r.err, "Your keys have been created.")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(home / (std::string(SshPeer::kUser) + ".pub")));
}

// The host key in a hashed known_hosts entry ("ssh-keygen -H") counts as known: no
// --accept-new-host-key is needed; an entry of the host with another key of the type is a
// changed key, refused with its message.
struct KnownHostsCase {
    const char* name;
    bool entryHoldsTheKey;
    int status;
    const char* output;   // in standard output (status 0) or standard error (else)

    friend void PrintTo(const KnownHostsCase& c, std::ostream* os) { *os << c.name; }
};

class RunSshKnownHosts : public RunSshCommand, public testing::WithParamInterface<KnownHostsCase> {};

TEST_P(RunSshKnownHosts, HashedEntryDecides)
{
    const KnownHostsCase& c = GetParam();
    SshPeer peer(kModernCipher, {}, kModern);
    ASSERT_EQ(peer.Error(), "");
    std::filesystem::create_directory(home / ".ssh");
    std::string key = peer.HostKeyBase64();
    if (!c.entryHoldsTheKey) {
        ASSERT_EQ(RunProcess("ssh-keygen -q -t ed25519 -N '' -f " + (home / "other")).status, 0);
        std::istringstream(ReadWholeFile(home / "other.pub")) >> key >> key;
    }
    const std::string knownHosts = home / ".ssh/known_hosts";
    std::ofstream(knownHosts) << "[127.0.0.1]:" << peer.Port() << " ssh-ed25519 " << key << "\n";
    ASSERT_EQ(RunProcess("ssh-keygen -H -f " + knownHosts).status, 0);
    ASSERT_TRUE(ReadWholeFile(knownHosts).starts_with("|1|")) << ReadWholeFile(knownHosts);

    const ProcessResult r = RunSsh(peer, home, SshPeer::kPassword, "");
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_TRUE(Contains(c.status == 0 ? r.out : r.err, c.output)) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunSshKnownHosts,
    testing::Values(KnownHostsCase{"KeyKnown", true, 0, "\"R=42\""},
                    KnownHostsCase{"KeyChanged", false, 1, "different from the previously recorded key"}),
    [](const auto& info) { return info.param.name; });

} // namespace
