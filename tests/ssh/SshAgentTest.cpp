// The agent client against a real ssh-agent started by the test: the keys added with
// ssh-add are listed with their comments, and the agent signs with each of their algorithms
// so that Crypto++ verifies; no agent, or a dead one, gives no keys and no signature; a
// caller that is stopped stops waiting for an agent that does not answer.

#include "RunProcess.h"
#include "SshSignatureCheck.h"
#include "SshTestAgent.h"
#include "TempFolder.h"
#include "ssh/CSshAgentKey.h"
#include "ssh/SshKeyText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(SshAgent, ListsAddedKeysAndSignsWithEachAlgorithm)
{
    CTestAgent agent;
    const struct {
        const char* name;
        const char* options;
        std::vector<std::string> algorithms;
    } keys[] = {
        {"ed", "-t ed25519", {"ssh-ed25519"}},
        {"ec", "-t ecdsa -b 384", {"ecdsa-sha2-nistp384"}},
        {"rsa", "-t rsa -b 2048", {"rsa-sha2-512", "rsa-sha2-256", "ssh-rsa"}},
    };
    std::vector<CByteBlock> blobs;
    for (const auto& k : keys)
        blobs.push_back(agent.AddKey(k.name, k.options));

    const std::vector<CSshAgentKey> listed = CSshAgentKey::KeysOf(CSshAgentClient(agent.Socket()));
    ASSERT_EQ(listed.size(), std::size(keys));
    const std::vector<uint8_t> data{'s', 'e', 's', 's', 'i', 'o', 'n'};
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(keys[i].name);
        EXPECT_TRUE(listed[i].PublicBlob() == blobs[i]);
        EXPECT_EQ(listed[i].Comment(), keys[i].name);
        EXPECT_EQ(listed[i].SignatureAlgorithms(), keys[i].algorithms);
        for (const std::string& algorithm : keys[i].algorithms) {
            const std::optional<CByteBlock> signature = listed[i].Sign(data, algorithm);
            ASSERT_TRUE(signature) << algorithm;
            EXPECT_TRUE(signature_check::Verify(blobs[i], *signature, data, algorithm)) << algorithm;
        }
        EXPECT_FALSE(listed[i].Sign(data, "ssh-dss"));
    }
}

// A key the agent does not hold is refused, not signed.
TEST(SshAgent, UnknownKeyIsNotSigned)
{
    CTestAgent agent;
    const CByteBlock held = agent.AddKey("held", "-t ed25519");
    TempFolder other;
    ASSERT_EQ(RunProcess("ssh-keygen -q -t ed25519 -N '' -f " + (other / "k")).status, 0);
    const std::string line = ReadWholeFile(other / "k.pub");
    const CByteBlock foreign = DecodeBase64(line.substr(line.find(' ') + 1));
    const std::vector<uint8_t> data{'x'};
    const CSshAgentClient client(agent.Socket());
    EXPECT_TRUE(client.Sign(held.Bytes(), data, "ssh-ed25519"));
    EXPECT_FALSE(client.Sign(foreign.Bytes(), data, "ssh-ed25519"));
}

TEST(SshAgent, NoOrDeadAgentGivesNoKeys)
{
    CTestAgent agent;
    const CByteBlock held = agent.AddKey("held", "-t ed25519");
    const std::string socket = agent.Socket();
    agent.Stop();
    // ssh-agent removes its socket when it ends; a socket file nobody listens on stays dead.
    const std::string stale = agent.Folder() / "stale.sock";
    {
        const CTestAgent other;
        std::filesystem::rename(other.Socket(), stale);
    }
    const std::vector<uint8_t> data{'x'};
    for (const std::string& path : {std::string(), socket, stale, std::string("/nonexistent/agent")}) {
        SCOPED_TRACE(path);
        const CSshAgentClient client(path);
        EXPECT_TRUE(client.ListIdentities().empty());
        EXPECT_FALSE(client.Sign(held.Bytes(), data, "ssh-ed25519"));
    }
}

TEST(SshAgent, AStoppedCallerStopsWaitingForASilentAgent)
{
    // A socket that takes connections into its backlog and never answers.
    const TempFolder folder;
    const std::string path = folder / "silent.sock";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);

    std::atomic<bool> stopped{false};
    const CSshAgentClient client(path, [&] { return stopped.load(); });
    const std::vector<uint8_t> blob{1, 2, 3}, data{'x'};
    std::future<std::optional<CByteBlock>> signing =
        std::async(std::launch::async, [&] { return client.Sign(blob, data, "ssh-ed25519"); });
    EXPECT_EQ(signing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the request gave up before the agent answered or the caller stopped";
    stopped = true;
    ASSERT_EQ(signing.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the request kept waiting for the agent after its caller stopped";
    EXPECT_FALSE(signing.get());
    close(listener);
}

TEST(SshAgent, EnvironmentNamesTheSocket)
{
    const char* saved = std::getenv("SSH_AUTH_SOCK");
    const std::string restore = saved ? saved : "";
    setenv("SSH_AUTH_SOCK", "/run/agent.sock", 1);
    EXPECT_EQ(CSshAgentClient::FromEnvironment().SocketPath(), "/run/agent.sock");
    unsetenv("SSH_AUTH_SOCK");
    EXPECT_EQ(CSshAgentClient::FromEnvironment().SocketPath(), "");
    if (saved)
        setenv("SSH_AUTH_SOCK", restore.c_str(), 1);
}

} // namespace
