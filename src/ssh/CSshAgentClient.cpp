/*
 * Talks to an SSH agent over the Unix socket named by SSH_AUTH_SOCK. Each request opens a fresh
 * connection, sends one length-prefixed message, reads one length-prefixed answer and closes.
 * ListIdentities and Sign build the request, hand it to Exchange and parse the answer; on any
 * failure they return an empty result instead of throwing. CAgentSocket does the non-blocking
 * transfers, which are bounded by kAnswerLimit for the whole exchange and cut short when the
 * caller's stop check returns true.
 */
#include "ssh/CSshAgentClient.h"

#include "ssh/SshWire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kRequestIdentities = 11;
constexpr uint8_t kIdentitiesAnswer = 12;
constexpr uint8_t kSignRequest = 13;
constexpr uint8_t kSignResponse = 14;
// OpenSSH's agent answers with at most this much.
constexpr uint32_t kMaxAnswer = 256 * 1024;
// More identities than this is no real agent.
constexpr uint32_t kMaxIdentities = 2048;

struct SignFlag {
    std::string_view algorithm;
    uint32_t flag;
};

constexpr SignFlag kSignFlags[] = {
    {"rsa-sha2-256", 2},
    {"rsa-sha2-512", 4},
};

// The flag paired with the algorithm in kSignFlags, or 0 for any other name.
uint32_t FlagFor(std::string_view algorithm)
{
    const auto* found = std::ranges::find(kSignFlags, algorithm, &SignFlag::algorithm);
    return found == std::end(kSignFlags) ? 0 : found->flag;
}

std::string Text(const CByteBlock& block)
{
    return {reinterpret_cast<const char*>(block.Data()), block.Length()};
}

// A connected socket that closes itself. Each transfer waits for the socket in slices of
// kStopCheck, until the deadline or the caller's stop.
class CAgentSocket {
public:
    // The deadline is fixed here, so it bounds the whole exchange, not each transfer. An empty or
    // overlong path leaves the socket unconnected; the size check leaves room for a terminating
    // zero in the zeroed address.
    CAgentSocket(const std::string& path, const CSshAgentClient::StopCheck& stopped)
        : m_stopped(stopped), m_deadline(std::chrono::steady_clock::now() + CSshAgentClient::kAnswerLimit)
    {
        sockaddr_un address{};
        if (path.empty() || path.size() >= sizeof(address.sun_path))
            return;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        // A local connect never waits: an agent that takes no more connections is none.
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            Close();
    }
    ~CAgentSocket() { Close(); }
    CAgentSocket(const CAgentSocket&) = delete;
    CAgentSocket& operator=(const CAgentSocket&) = delete;

    bool Connected() const { return m_fd >= 0; }

    // MSG_NOSIGNAL turns a closed agent into a failed send instead of SIGPIPE.
    bool SendAll(std::span<const uint8_t> bytes) const
    {
        return Transfer(bytes.size(), POLLOUT, [&](size_t done, size_t left) {
            return send(m_fd, bytes.data() + done, left, MSG_NOSIGNAL);
        });
    }

    bool ReceiveAll(std::span<uint8_t> bytes) const
    {
        return Transfer(bytes.size(), POLLIN, [&](size_t done, size_t left) {
            return recv(m_fd, bytes.data() + done, left, 0);
        });
    }

private:
    // Moves `size` bytes with `step(done, left)` (a send or a receive), waiting for `events`
    // whenever the socket would block; false on an error, the agent's end, the deadline or
    // the caller's stop.
    template <typename Step> bool Transfer(size_t size, short events, Step step) const
    {
        // Example: 4 bytes arriving as 1 then 3. The first recv moves 1 and the second fails with
        // EAGAIN, so WaitFor polls; the third moves 3 and the loop ends.
        for (size_t done = 0; done < size;) {
            const ssize_t moved = step(done, size - done);
            if (moved > 0) {
                done += static_cast<size_t>(moved);
                continue;
            }
            // A return of 0 is the agent closing the connection. EINTR, EAGAIN and EWOULDBLOCK
            // wait and retry, and any other error ends the transfer.
            if (moved == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(events))
                return false;
        }
        return true;
    }

    bool WaitFor(short events) const
    {
        for (;;) {
            if (m_stopped && m_stopped())
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd watch{m_fd, events, 0};
            // Waits at most kStopCheck per poll, so a stop is noticed within one slice even when
            // the deadline is far off.
            const int ready = poll(&watch, 1, static_cast<int>(std::min(left, CSshAgentClient::kStopCheck).count()));
            if (ready > 0)
                return true;
            // A timeout or an interrupted poll loops back to check the stop and the deadline
            // again.
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    // A reference: the StopCheck must outlive the socket, which lives only inside Exchange.
    const CSshAgentClient::StopCheck& m_stopped;
    const std::chrono::steady_clock::time_point m_deadline;
    int m_fd = -1;
};

} // namespace

CSshAgentClient CSshAgentClient::FromEnvironment(StopCheck stopped)
{
    const char* path = std::getenv("SSH_AUTH_SOCK");
    // An unset variable gives an empty path, and every exchange then fails to connect.
    return CSshAgentClient(path ? path : "", std::move(stopped));
}

std::optional<CByteBlock> CSshAgentClient::Exchange(std::span<const uint8_t> request) const
{
    const CAgentSocket agent(m_socketPath, m_stopped);
    if (!agent.Connected())
        return std::nullopt;
    CSshWireWriter message;
    // AppendString writes the 4-byte length and then the request, which is the agent's framing.
    message.AppendString(request);
    if (!agent.SendAll(message.Bytes()))
        return std::nullopt;
    uint8_t lengthBytes[4];
    if (!agent.ReceiveAll(lengthBytes))
        return std::nullopt;
    const uint32_t length = CSshWireReader(lengthBytes).ReadUint32().value();
    // A zero length cannot hold a message number, and a length over kMaxAnswer is refused before
    // anything is allocated.
    if (length == 0 || length > kMaxAnswer)
        return std::nullopt;
    std::vector<uint8_t> answer(length);
    if (!agent.ReceiveAll(answer))
        return std::nullopt;
    return CByteBlock(answer);
}

std::vector<SshAgentIdentity> CSshAgentClient::ListIdentities() const
{
    const uint8_t request[] = {kRequestIdentities};
    const std::optional<CByteBlock> answer = Exchange(request);
    if (!answer)
        return {};
    CSshWireReader reader(answer->Bytes());
    // An answer with any other message number gives no count and so an empty list.
    const std::optional<uint32_t> count = reader.ReadByte() == kIdentitiesAnswer ? reader.ReadUint32() : std::nullopt;
    // The count is bounded before the loop; one truncated entry discards the whole list.
    if (!count || *count > kMaxIdentities)
        return {};
    std::vector<SshAgentIdentity> identities;
    for (uint32_t i = 0; i < *count; ++i) {
        std::optional<CByteBlock> blob = reader.ReadString();
        const std::optional<CByteBlock> comment = reader.ReadString();
        if (!blob || !comment)
            return {};
        identities.push_back({std::move(*blob), Text(*comment)});
    }
    return identities;
}

std::optional<CByteBlock> CSshAgentClient::Sign(std::span<const uint8_t> publicBlob, std::span<const uint8_t> data,
                                                std::string_view algorithm) const
{
    CSshWireWriter request;
    request.AppendByte(kSignRequest);
    request.AppendString(publicBlob);
    request.AppendString(data);
    // Asks the agent to sign `data` with the flag that matches the requested algorithm.
    request.AppendUint32(FlagFor(algorithm));
    const std::optional<CByteBlock> answer = Exchange(request.Bytes());
    if (!answer)
        return std::nullopt;
    CSshWireReader reader(answer->Bytes());
    std::optional<CByteBlock> signature = reader.ReadByte() == kSignResponse ? reader.ReadString() : std::nullopt;
    if (!signature)
        return std::nullopt;
    // The agent must have signed with the algorithm asked for.
    CSshWireReader blob(signature->Bytes());
    const std::optional<CByteBlock> name = blob.ReadString();
    // Example: asking for "rsa-sha2-256" and getting a blob named "ssh-rsa" returns no signature.
    if (!name || Text(*name) != algorithm)
        return std::nullopt;
    return signature;
}
