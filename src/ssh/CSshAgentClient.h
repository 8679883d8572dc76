#pragma once
// A client of the user's OpenSSH agent on its Unix socket (SSH_AUTH_SOCK): lists the agent's
// identities (SSH2_AGENTC_REQUEST_IDENTITIES 11 -> SSH2_AGENT_IDENTITIES_ANSWER 12) and has
// it sign (SSH2_AGENTC_SIGN_REQUEST 13 -> SSH2_AGENT_SIGN_RESPONSE 14, with the flags
// SSH_AGENT_RSA_SHA2_256 2 and SSH_AGENT_RSA_SHA2_512 4 for RSA). Each message is a uint32
// length and that many bytes. No agent, a dead socket or a broken answer is no error: no
// identities, no signature.
//
// An agent may take its time (it can ask its user to confirm a signature): a request waits
// for the answer kAnswerLimit at most, looking every kStopCheck whether its caller has been
// stopped (the connection's I/O thread, whose stop must not wait for the agent), and then
// gives up as if there were no agent.
//
// Threads: any; every request opens a connection of its own.

#include "ssh/CByteBlock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SshAgentIdentity {
    CByteBlock publicBlob;
    std::string comment;
};

class CSshAgentClient {
public:
    // True once the caller has been stopped; called from the requesting thread.
    using StopCheck = std::function<bool()>;

    // The agent on the socket at `socketPath`; none when it is empty. Requests give up once
    // `stopped` says so (never, without it).
    explicit CSshAgentClient(std::string socketPath, StopCheck stopped = {})
        : m_socketPath(std::move(socketPath)), m_stopped(std::move(stopped))
    {
    }
    // The agent that SSH_AUTH_SOCK names.
    static CSshAgentClient FromEnvironment(StopCheck stopped = {});

    const std::string& SocketPath() const { return m_socketPath; }

    std::vector<SshAgentIdentity> ListIdentities() const;
    // The signature blob of `data` under the agent's key `publicBlob` with `algorithm` (one of
    // the key's signature algorithms); nullopt when the agent refuses or cannot be reached.
    std::optional<CByteBlock> Sign(std::span<const uint8_t> publicBlob, std::span<const uint8_t> data,
                                   std::string_view algorithm) const;

    // An agent may ask its user to confirm a signature; an answer later than this is none.
    static constexpr std::chrono::seconds kAnswerLimit{60};
    static constexpr std::chrono::milliseconds kStopCheck{100};

private:
    // The agent's answer to `request`; nullopt when there is no agent or no whole answer.
    std::optional<CByteBlock> Exchange(std::span<const uint8_t> request) const;

    std::string m_socketPath;
    StopCheck m_stopped;
};
