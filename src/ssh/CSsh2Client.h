#pragma once
// The SSH2 client protocol of one connection, without I/O: bytes from the server go in
// through Receive, bytes for the server come out through TakeOutput, and what the owner must
// know or answer comes out as events (NextEvent). No sockets, no threads, no waiting: the
// owner (a transport with a socket, or a test) pumps bytes and answers events.
//
// Layers, each knowing nothing of the ones above it: the identification exchange
// (CSsh2Identification), the packet layer (CSsh2Packet: framing, cipher, MAC), the key
// exchange (CSsh2KeyExchange), user authentication (CSsh2UserAuth) and the session channel
// (CSsh2Channel). Complete messages are dispatched by message number through one handler
// table. The transport's own messages are handled in every state: DISCONNECT ends the
// connection with the server's reason; IGNORE, DEBUG and UNIMPLEMENTED are dropped;
// GLOBAL_REQUEST is answered with REQUEST_FAILURE when the server wants a reply; a KEXINIT
// after the first exchange starts a re-key, during which the client's other messages (its
// channel data included) are held and sent behind its NEWKEYS; a message number the client
// does not know is answered with UNIMPLEMENTED. In the strict key exchange every message but
// the key exchange's own (and DISCONNECT) before the server's first NEWKEYS ends the
// connection. EXT_INFO (RFC 8308), taken once the server's first NEWKEYS has come, keeps the
// server's "server-sig-algs" for authentication; other extensions are ignored.
//
// Any protocol fault ends the connection: the last event is Ended with the message to show
// (the SSH error code's, the server's DISCONNECT, or the identification's), after which
// input is ignored and the owner closes the socket.
//
// Threads: none of its own. One caller at a time: the owner serializes every call (the I/O
// thread's Receive and the terminal's SendData included).

#include "ssh/CSsh2Channel.h"
#include "ssh/CSsh2Event.h"
#include "ssh/CSsh2Identification.h"
#include "ssh/CSsh2KeyExchange.h"
#include "ssh/CSsh2Packet.h"
#include "ssh/CSsh2UserAuth.h"
#include "ssh/ISsh2Link.h"
#include "ssh/SshUserKey.h"

#include "platform/IUserPrompt.h"

#include <cryptopp/osrng.h>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CSsh2Client : private ISsh2Link {
public:
    static constexpr const char* kClientVersion = "SSH-2.0-2.0.13 Secure Brindlark";

    struct Options {
        std::string clientVersion = kClientVersion;
        // The stored log-in: sent without asking when both are set.
        std::string user;
        std::string password;
        CSsh2Channel::Terminal terminal;
    };

    enum class State { Identification, KeyExchange, Authentication, Connection, Ended };

    explicit CSsh2Client(Options options);

    // Bytes from the server, in any pieces.
    void Receive(std::span<const uint8_t> bytes);
    // The bytes to send to the server, in order; the core forgets them.
    std::vector<uint8_t> TakeOutput();
    bool HasOutput() const { return !m_output.empty(); }
    // The next event, oldest first.
    std::optional<CSsh2Event> NextEvent();

    // Answers to events (see CSsh2Event); an answer nobody asked for is ignored.
    void AnswerHostKey(bool accept);
    // The "SSH Authorization" answer: a password is sent; a public key is asked for with
    // UserKeyNeeded.
    void SupplyLogin(const SshLogin& login);
    // The keys for UserKeyNeeded, offered in order; without keys the connection ends with the
    // failure's message ("Connection aborted." or "Can't load keys for user.").
    void SupplyUserKeys(SshSigningKeys keys, KeyLoadFailure failure);
    // The key store's key pair, offered after `offeredFirst` (an agent's keys) and before
    // `offeredAfter` (the user's key files).
    void SupplyUserKey(const AuthenticationKey& key, SshSigningKeys offeredFirst = {},
                       SshSigningKeys offeredAfter = {});
    // The signature for SignatureNeeded: the key's Sign of its bytes with its algorithm.
    void SupplySignature(const std::optional<CByteBlock>& signature);
    // The answers to InfoRequestNeeded, one per prompt.
    void SupplyInfoResponse(const std::vector<std::string>& answers);
    void SupplyPasswordChange(std::string oldPassword, std::string newPassword);
    // The owner declines a question: the connection ends with "Connection aborted.".
    void Cancel();

    // Terminal bytes for the shell: queued and sent as the server's window allows (from
    // ShellReady on); returns how many were taken.
    size_t SendData(std::span<const uint8_t> bytes);
    // The owner has taken `n` bytes of Data events; the window is given back only for them.
    void DataConsumed(size_t n);
    // The terminal's new size, for the server's pseudo-terminal ("window-change"); no answer
    // comes.
    void ResizeTerminal(uint32_t columns, uint32_t rows);

    State CurrentState() const { return m_state; }
    const std::string& ServerVersion() const { return m_identification.ServerVersion(); }
    const CSshNegotiated& Negotiated() const { return m_kex.Negotiated(); }
    bool RekeyRunning() const { return m_state != State::KeyExchange && m_kex.Running(); }
    // The signature algorithms the server accepts for public-key log-in, from its
    // "server-sig-algs" extension; nothing when it has not sent one.
    const std::optional<std::vector<std::string>>& ServerSignatureAlgorithms() const
    {
        return m_auth.ServerSignatureAlgorithms();
    }

private:
    using Handler = void (CSsh2Client::*)(std::span<const uint8_t> payload);
    static const std::array<Handler, 256> kHandlers;
    static std::array<Handler, 256> MakeHandlers();

    // ISsh2Link
    void SendMessage(std::span<const uint8_t> payload) override;
    void Emit(CSsh2Event event) override;
    void EmitData(std::span<const uint8_t> bytes) override;

    // Runs a step of the protocol; a CSshError it throws ends the connection.
    void Guarded(const std::function<void()>& step);
    void End(std::string text, std::optional<SshErrorCode> code = std::nullopt);
    size_t ReceiveIdentification(std::span<const uint8_t> bytes);
    void Dispatch(std::span<const uint8_t> payload);
    void SendHeld();
    void Require(bool condition);

    void OnDisconnect(std::span<const uint8_t> payload);
    void OnIgnore(std::span<const uint8_t> payload);
    void OnUnknown(std::span<const uint8_t> payload);
    void OnServiceAccept(std::span<const uint8_t> payload);
    void OnExtInfo(std::span<const uint8_t> payload);
    void OnKexInit(std::span<const uint8_t> payload);
    void OnNewKeys(std::span<const uint8_t> payload);
    void OnKeyExchangeCompleted();
    void OnKexMethod(std::span<const uint8_t> payload);
    void OnUserAuth(std::span<const uint8_t> payload);
    void OnGlobalRequest(std::span<const uint8_t> payload);
    void OnChannel(std::span<const uint8_t> payload);

    Options m_options;
    State m_state = State::Identification;
    CryptoPP::AutoSeededRandomPool m_random;
    CSsh2Identification m_identification;
    CSsh2Packet m_packet;
    CSsh2KeyExchange m_kex;
    CSsh2UserAuth m_auth;
    CSsh2Channel m_channel;
    std::vector<uint8_t> m_output;
    std::deque<std::vector<uint8_t>> m_held;   // payloads waiting for the end of a re-key
    std::deque<CSsh2Event> m_events;
};
