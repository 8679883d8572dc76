// The SSH2 client core against the test's own server (SshTestServer), in memory: the log-in
// and the session channel's messages; the key-size rule for bare DSS signatures; a bad host
// signature; the transport's messages in every state (IGNORE, DEBUG, UNIMPLEMENTED,
// GLOBAL_REQUEST, unknown numbers, DISCONNECT); a damaged MAC; the client's messages held
// during a server's re-key; the guess flag; the channel's windows both ways with
// back-pressure; channel requests, EOF and CLOSE; the terminal's size changes; password and
// public-key log-in, the stored log-in, password change and failures; the strict key
// exchange with a server that offers it and one that does not; EXT_INFO.

#include "SshAuthenticationTrace.h"
#include "SshTestKeys.h"
#include "SshTestServer.h"

#include "ssh/CSsh2Client.h"
#include "ssh/CSshUserKey.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using Kind = CSsh2Event::Kind;

// Copies every byte of a block into a std::string, zero bytes included, for comparing names read
// off the wire.
std::string Text(const CByteBlock& block)
{
    return {reinterpret_cast<const char*>(block.Data()), block.Length()};
}

// Runs an SshTestServer and a CSsh2Client against each other in memory: Pump moves bytes between
// them, Drain records each client event in m_events and answers it from the queued answers, and
// the server's received list of the client's payloads is what most checks read.
class CSsh2ClientTest : public ::testing::Test {
protected:
    // A stored log-in for user "tester" with a vt320 terminal of 132 by 50; tests passing
    // Options{} start with no credentials, so the client must ask through CredentialsNeeded.
    static CSsh2Client::Options LogIn(const std::string& password = SshTestServer::kPassword)
    {
        CSsh2Client::Options options;
        options.user = "tester";
        options.password = password;
        options.terminal = {"vt320", 132, 50};
        return options;
    }

    // Replaces any earlier server and client, so each call starts a fresh connection, and runs the
    // exchange as far as it goes with the queued answers.
    void Connect(SshTestServer::Options serverOptions = {}, CSsh2Client::Options clientOptions = LogIn())
    {
        m_server = std::make_unique<SshTestServer>(std::move(serverOptions));
        m_client = std::make_unique<CSsh2Client>(std::move(clientOptions));
        m_server->Start();
        Pump();
    }

    // Moves bytes both ways until both sides are quiet; events are kept and answered.
    void Pump()
    {
        // Capped at 100 rounds so two sides that keep talking fail the test instead of looping
        // forever.
        for (int round = 0; round < 100; ++round) {
            const Bytes toServer = m_client->TakeOutput();
            m_server->Receive(toServer);
            const Bytes toClient = m_server->TakeOutput();
            m_client->Receive(toClient);
            Drain();
            // HasOutput is checked after Drain because answers given there, such as accepting the
            // host key, queue output after this round's TakeOutput; without it the loop could stop
            // with that output unsent.
            if (toServer.empty() && toClient.empty() && !m_client->HasOutput())
                return;
        }
        ADD_FAILURE() << "the two sides never went quiet";
    }

    void Drain()
    {
        // Each event is stored before it is answered, so m_events keeps the order the client
        // produced them in.
        while (std::optional<CSsh2Event> event = m_client->NextEvent()) {
            m_events.push_back(*event);
            // With m_acceptHostKeys false the question stays open, which holds the client at the
            // host key.
            if (event->kind == Kind::HostKey && m_acceptHostKeys)
                m_client->AnswerHostKey(true);
            // Log-ins are used in order, one per request; an empty queue leaves the client
            // waiting.
            if (event->kind == Kind::CredentialsNeeded && !m_logins.empty()) {
                m_client->SupplyLogin(m_logins.front());
                m_logins.pop_front();
            }
            // The single key and the candidate list are supplied independently, so both calls
            // happen when both are set.
            if (event->kind == Kind::UserKeyNeeded && m_userKey)
                m_client->SupplyUserKey(*m_userKey);
            if (event->kind == Kind::UserKeyNeeded && !m_keyPairs.empty())
                m_client->SupplyUserKeys(Candidates(m_keyPairs), KeyLoadFailure::CannotLoadKeys);
            if (event->kind == Kind::SignatureNeeded)
                m_client->SupplySignature(event->key->Sign(event->bytes, event->text));
            // A nullopt entry cancels the log-in instead of answering it.
            if (event->kind == Kind::InfoRequestNeeded && !m_infoAnswers.empty()) {
                const std::optional<std::vector<std::string>> answers = m_infoAnswers.front();
                m_infoAnswers.pop_front();
                answers ? m_client->SupplyInfoResponse(*answers) : m_client->Cancel();
            }
            if (event->kind == Kind::Data) {
                m_data.append(event->bytes.begin(), event->bytes.end());
                // Reporting the bytes consumed is what lets the client give window back; with
                // m_consumeData false it is held, so tests can watch the window fill.
                if (m_consumeData)
                    m_client->DataConsumed(event->bytes.size());
            }
        }
    }

    void ServerSends(const Bytes& payload)
    {
        m_server->Send(payload);
        Pump();
    }

    size_t Count(Kind kind) const
    {
        return std::ranges::count_if(m_events, [kind](const CSsh2Event& e) { return e.kind == kind; });
    }
    // Text of the first Ended event; "" means the connection has not ended, which is how tests
    // assert it is still running.
    std::string EndText() const
    {
        for (const CSsh2Event& event : m_events)
            if (event.kind == Kind::Ended)
                return event.text;
        return "";
    }
    const CSsh2Event* Last(Kind kind) const
    {
        for (auto it = m_events.rbegin(); it != m_events.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }
    // The payloads of message `number` the client sent from `from` on.
    std::vector<Bytes> Sent(uint8_t number, size_t from = 0) const
    {
        std::vector<Bytes> found;
        // Index 0 is the message number, the first byte of each payload.
        for (size_t i = from; i < m_server->received.size(); ++i)
            if (m_server->received[i][0] == number)
                found.push_back(m_server->received[i]);
        return found;
    }

    // Channel 1 is the client's own number, as sent in its CHANNEL_OPEN; other numbers test the
    // refusal of unknown channels.
    static Bytes ChannelData(std::string_view text, uint32_t channel = 1)
    {
        return SshTestServer::Message(SSH_MSG_CHANNEL_DATA, [&](CSshWireWriter& w) {
            w.AppendUint32(channel);
            w.AppendString(text);
        });
    }
    // Grants the client more send window on channel 1.
    static Bytes WindowAdjust(uint32_t bytes)
    {
        return SshTestServer::Message(SSH_MSG_CHANNEL_WINDOW_ADJUST, [&](CSshWireWriter& w) {
            w.AppendUint32(1);
            w.AppendUint32(bytes);
        });
    }
    static Bytes GlobalRequest(bool wantReply)
    {
        return SshTestServer::Message(SSH_MSG_GLOBAL_REQUEST, [&](CSshWireWriter& w) {
            w.AppendString(std::string_view("keepalive@example.com"));
            w.AppendBoolean(wantReply);
        });
    }

    std::unique_ptr<SshTestServer> m_server;
    std::unique_ptr<CSsh2Client> m_client;
    std::vector<CSsh2Event> m_events;
    std::string m_data;
    // Turns each key pair's private blob into a signing key, keeping the given order, which is the
    // order the client offers them in.
    static SshSigningKeys Candidates(const std::vector<SshKeyPair>& pairs)
    {
        SshSigningKeys keys;
        for (const SshKeyPair& pair : pairs)
            keys.push_back(std::make_unique<CSshUserKey>(CSshUserKey::FromPrivateBlob(pair.privateBlob.Bytes()).value()));
        return keys;
    }

    // The method of each USERAUTH_REQUEST sent, with its boolean for "publickey" and
    // "password" ("publickey 0", "publickey 1").
    std::vector<std::string> RequestedMethods() const
    {
        std::vector<std::string> methods;
        for (const Bytes& request : Sent(SSH_MSG_USERAUTH_REQUEST)) {
            CSshWireReader reader(request);
            // Skips the message number, then the user name and service, to reach the method.
            reader.Skip(1);
            reader.ReadString();
            reader.ReadString();
            std::string method = Text(reader.ReadString().value());
            if (method == "publickey")
                method += reader.ReadBoolean().value() ? " 1" : " 0";
            methods.push_back(method);
        }
        return methods;
    }

    // Answers to CredentialsNeeded, in order, and to UserKeyNeeded (the one key, or the
    // candidates), and to InfoRequestNeeded (nullopt cancels).
    std::deque<SshLogin> m_logins;
    std::optional<AuthenticationKey> m_userKey;
    std::vector<SshKeyPair> m_keyPairs;
    std::deque<std::optional<std::vector<std::string>>> m_infoAnswers;
    // Default answers: host keys are accepted and received data is consumed at once.
    bool m_acceptHostKeys = true;
    bool m_consumeData = true;
};

// ---------------------------------------------------------------------------------------
// Log-in and channel set-up

TEST_F(CSsh2ClientTest, LogsInAndStartsAShellWithTheTerminalsNameAndSize)
{
    Connect();
    ASSERT_EQ(EndText(), "");
    // The stored password alone reaches the connection state and one shell.
    EXPECT_EQ(m_client->CurrentState(), CSsh2Client::State::Connection);
    EXPECT_EQ(Count(Kind::ShellReady), 1u);

    // "none" is sent first, then the stored password without asking.
    ASSERT_EQ(RequestedMethods(), (std::vector<std::string>{"none", "password"}));
    const Bytes password = Sent(SSH_MSG_USERAUTH_REQUEST)[1];
    CSshWireReader request(password);
    request.Skip(1);
    EXPECT_EQ(request.ReadString(), CByteBlock(std::string_view("tester")));
    EXPECT_EQ(request.ReadString(), CByteBlock(std::string_view("ssh-connection")));
    EXPECT_EQ(request.ReadString(), CByteBlock(std::string_view("password")));
    // false marks a plain log-in, not a password change.
    EXPECT_EQ(request.ReadBoolean(), false);
    EXPECT_EQ(request.ReadString(), CByteBlock(std::string_view(SshTestServer::kPassword)));

    const std::vector<Bytes> open = Sent(SSH_MSG_CHANNEL_OPEN);
    ASSERT_EQ(open.size(), 1u);
    // CHANNEL_OPEN (90, 0x5a): type "session", the client's channel 1, an initial window of
    // 0x00100000 (1,048,576 bytes) and a maximum packet of 0x00004000 (16,384).
    EXPECT_EQ(HexOf(open[0]), "5a" "00000007" + HexOf(BytesOf("session")) + "00000001" "00100000" "00004000");

    const std::vector<Bytes> requests = Sent(SSH_MSG_CHANNEL_REQUEST);
    ASSERT_EQ(requests.size(), 2u);
    // pty-req to the server's channel 7 with want-reply set; 0x84 and 0x32 are the 132 columns and
    // 50 rows from LogIn, then zero pixel width and height and an empty mode string.
    EXPECT_EQ(HexOf(requests[0]), "62" "00000007" "00000007" + HexOf(BytesOf("pty-req")) + "01" "00000005" +
                                      HexOf(BytesOf("vt320")) + "00000084" "00000032" "00000000" "00000000" "00000000");
    // The shell request follows with want-reply 0.
    EXPECT_EQ(HexOf(requests[1]), "62" "00000007" "00000005" + HexOf(BytesOf("shell")) + "00");

    m_client->SendData(BytesOf("ls\r"));
    Pump();
    ASSERT_EQ(Sent(SSH_MSG_CHANNEL_DATA).size(), 1u);
    // Typed data goes to channel 7 as a 3-byte length-prefixed string.
    EXPECT_EQ(HexOf(Sent(SSH_MSG_CHANNEL_DATA)[0]), "5e" "00000007" "00000003" + HexOf(BytesOf("ls\r")));
    ServerSends(ChannelData("hello"));
    EXPECT_EQ(m_data, "hello");
}

struct KeySizeCase {
    const char* name;
    bool bareSignature;
    // The MAC key length the server uses.
    uint32_t serverMacKeyLength;
    const char* ended;   // "" when the log-in succeeds
};

class CSsh2KeySizeTest : public CSsh2ClientTest, public ::testing::WithParamInterface<KeySizeCase> {};

// Servers that send the bare 40-byte DSS signature key HMAC-SHA1 with 16 bytes.
TEST_P(CSsh2KeySizeTest, MacKeyLengthFollowsTheSignatureForm)
{
    // The client derives 20-byte keys for the wrapped signature and 16-byte keys for the bare one,
    // so only the pairs that match log in; a mismatch fails the first MAC check.
    Connect({.bareSignature = GetParam().bareSignature, .macKeyLength = GetParam().serverMacKeyLength});
    EXPECT_EQ(EndText(), GetParam().ended);
}

INSTANTIATE_TEST_SUITE_P(Table, CSsh2KeySizeTest,
                         ::testing::Values(KeySizeCase{"Wrapped", false, 20, ""}, KeySizeCase{"Bare", true, 16, ""},
                                           KeySizeCase{"BareButLongKeys", true, 20, "Message authentication failed."},
                                           KeySizeCase{"WrappedButShortKeys", false, 16, "Message authentication failed."}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CSsh2ClientTest, BadHostSignatureEndsTheConnection)
{
    Connect({.corruptSignature = true});
    EXPECT_EQ(EndText(), "Server signature verification failed.");
    // The bad signature is caught before the user is asked about the host key, and the client
    // sends no NEWKEYS; Find returns -1 when no such message was received.
    EXPECT_EQ(Count(Kind::HostKey), 0u);
    EXPECT_EQ(m_server->Find(SSH_MSG_NEWKEYS), -1);
}

TEST_F(CSsh2ClientTest, RefusedHostKeySendsNoNewKeys)
{
    // Drain leaves the host key unanswered, so the exchange stops at the question.
    m_acceptHostKeys = false;
    Connect();
    ASSERT_EQ(Count(Kind::HostKey), 1u);
    // The question is the first event and carries the server's DSS public key blob.
    EXPECT_EQ(m_events[0].bytes, SshTestDssKey::Get().Blob());
    m_client->AnswerHostKey(false);
    Pump();
    // Refusing ends the connection as aborted, still without NEWKEYS.
    EXPECT_EQ(EndText(), "Connection aborted.");
    EXPECT_EQ(m_server->Find(SSH_MSG_NEWKEYS), -1);
}

// ---------------------------------------------------------------------------------------
// The transport's messages

struct TransportCase {
    const char* name;
    Bytes message;
    const char* reply;   // hex of the client's answer, "" for none
    const char* ended;   // "" when the connection goes on
};

class CSsh2TransportMessageTest : public CSsh2ClientTest,
                                  public ::testing::WithParamInterface<std::tuple<TransportCase, bool>> {};

TEST_P(CSsh2TransportMessageTest, IsHandledInEveryState)
{
    // Each message is tried both before and after log-in, as the Bool parameter selects.
    const auto& [c, loggedIn] = GetParam();
    // Before the log-in: the server holds back its SERVICE_ACCEPT by having no password yet.
    Connect({}, loggedIn ? LogIn() : CSsh2Client::Options{});
    ASSERT_EQ(m_client->CurrentState(),
              loggedIn ? CSsh2Client::State::Connection : CSsh2Client::State::Authentication);
    // Only payloads received after this point count as the reply.
    const size_t before = m_server->received.size();
    ServerSends(c.message);
    const std::vector<Bytes> after(m_server->received.begin() + static_cast<std::ptrdiff_t>(before),
                                   m_server->received.end());
    EXPECT_EQ(after.empty() ? "" : HexOf(after[0]), c.reply);
    // A message gets at most one answer.
    EXPECT_LE(after.size(), 1u);
    EXPECT_EQ(EndText(), c.ended);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CSsh2TransportMessageTest,
    ::testing::Combine(
        ::testing::Values(
            TransportCase{"Ignore", Hex("02 00000003 616263"), "", ""},
            TransportCase{"Debug", Hex("04 01 00000002 6869 00000000"), "", ""},
            TransportCase{"Unimplemented", Hex("03 00000009"), "", ""},
            TransportCase{"GlobalRequestWantingReply", SshTestServer::Message(SSH_MSG_GLOBAL_REQUEST,
                                                                              [](CSshWireWriter& w) {
                                                                                  w.AppendString(std::string_view("x@y"));
                                                                                  w.AppendBoolean(true);
                                                                              }),
                          "52", ""},
            TransportCase{"GlobalRequestWithoutReply", SshTestServer::Message(SSH_MSG_GLOBAL_REQUEST,
                                                                              [](CSshWireWriter& w) {
                                                                                  w.AppendString(std::string_view("x@y"));
                                                                                  w.AppendBoolean(false);
                                                                              }),
                          "", ""},
            TransportCase{"Disconnect", Hex("01 0000000b 00000003 627965 00000000"), "",
                          "Disconnecting...\nError code = 11, text = bye"},
            TransportCase{"DisconnectCutShort", Hex("01 0000000b 00000009 627965"), "",
                          "Unexpected response from the server."}),
        ::testing::Bool()),
    [](const auto& info) {
        // Test names join the case name with the log-in state.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "LoggedIn" : "BeforeLogIn");
    });

TEST_F(CSsh2ClientTest, UnknownMessageIsAnsweredWithItsSequenceNumber)
{
    Connect();
    // The server has sent KEXINIT, KEXDH_REPLY, NEWKEYS, IGNORE, SERVICE_ACCEPT,
    // USERAUTH_FAILURE (to "none"), USERAUTH_SUCCESS, CHANNEL_OPEN_CONFIRMATION and
    // CHANNEL_SUCCESS: the next is number 9.
    ServerSends(Hex("c8 0102"));
    const std::vector<Bytes> unimplemented = Sent(SSH_MSG_UNIMPLEMENTED);
    ASSERT_EQ(unimplemented.size(), 1u);
    // UNIMPLEMENTED (3) carries the rejected packet's sequence number, 9 by the count above, and
    // the connection carries on.
    EXPECT_EQ(HexOf(unimplemented[0]), "03" "00000009");
    EXPECT_EQ(EndText(), "");
}

TEST_F(CSsh2ClientTest, DamagedMacEndsTheConnection)
{
    Connect();
    // A packet whose MAC does not verify ends the connection.
    m_server->SendWithBadMac(Hex("02 00000000"));
    Pump();
    EXPECT_EQ(EndText(), "Message authentication failed.");
    // Anything arriving after the end is dropped, and Ended is reported once.
    m_server->Send(ChannelData("after the end"));
    Pump();
    EXPECT_EQ(m_data, "");
    EXPECT_EQ(Count(Kind::Ended), 1u);
}

// ---------------------------------------------------------------------------------------
// Re-keying and the guess

TEST_F(CSsh2ClientTest, DataTypedDuringARekeyFollowsTheClientsNewKeys)
{
    Connect();
    // Set after the log-in so the re-key, not the first exchange, stops at the host key question.
    m_acceptHostKeys = false;
    const size_t before = m_server->received.size();
    m_server->SendKexInit();
    Pump();
    // While the re-key waits, typed data and the failure reply to a global request wanting one are
    // held back; neither appears after before.
    ASSERT_TRUE(m_client->RekeyRunning());
    m_client->SendData(BytesOf("typed during the re-key"));
    ServerSends(GlobalRequest(true));
    Pump();
    EXPECT_EQ(m_server->Find(SSH_MSG_CHANNEL_DATA, before), -1);
    EXPECT_EQ(m_server->Find(SSH_MSG_REQUEST_FAILURE, before), -1);

    // Accepting lets the client finish with NEWKEYS, and only then does the held output go out, so
    // both appear after it in received.
    m_client->AnswerHostKey(true);
    Pump();
    EXPECT_FALSE(m_client->RekeyRunning());
    const int newKeys = m_server->Find(SSH_MSG_NEWKEYS, before);
    const int data = m_server->Find(SSH_MSG_CHANNEL_DATA, before);
    ASSERT_GE(newKeys, 0);
    EXPECT_GT(data, newKeys);
    EXPECT_GT(m_server->Find(SSH_MSG_REQUEST_FAILURE, before), newKeys);
    // KeyExchanged counts the first exchange and the re-key; the service is not requested again.
    EXPECT_EQ(Count(Kind::KeyExchanged), 2u);
    EXPECT_EQ(Count(Kind::ServiceAccepted), 1u);
    ServerSends(ChannelData("still here"));
    EXPECT_EQ(m_data, "still here");
    EXPECT_EQ(EndText(), "");
}

struct GuessCase {
    const char* name;
    const char* serverKexList;
    const char* serverHostKey;
    bool serverFollows;
    bool clientFollows;
};

class CSsh2GuessTest : public CSsh2ClientTest, public ::testing::WithParamInterface<GuessCase> {};

// The client sets first_kex_packet_follows only when its guess is right; a server's wrong
// guess is followed by a packet that the client drops.
TEST_P(CSsh2GuessTest, FlagsTheGuessAndDropsAWrongOne)
{
    // Built by hand instead of through Connect so a guessed packet can be queued after Start and
    // before the first Pump.
    m_server = std::make_unique<SshTestServer>(
        SshTestServer::Options{.kexList = GetParam().serverKexList,
                               .hostKey = GetParam().serverHostKey,
                               .firstKexPacketFollows = GetParam().serverFollows});
    m_client = std::make_unique<CSsh2Client>(LogIn());
    m_server->Start();
    if (GetParam().serverFollows)
        m_server->Send(Hex("1f 00000000"));   // the guessed packet of another method
    Pump();
    // The first payload the server received is the client's KEXINIT.
    const std::optional<CSsh2KexInit> sent = CSsh2KexInit::Parse(m_server->received.at(0));
    ASSERT_TRUE(sent);
    // The client's flag is set when its first key-exchange method and first host-key algorithm
    // both match the server's first choices, as in SameFirst; a differing kex or host key clears
    // it.
    EXPECT_EQ(sent->FirstKexPacketFollows(), GetParam().clientFollows);
    EXPECT_EQ(EndText(), "");
    // Even after the server's wrong guess the dropped packet does not stop the log-in and shell.
    EXPECT_EQ(Count(Kind::ShellReady), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, CSsh2GuessTest,
                         ::testing::Values(GuessCase{"SameFirst", "curve25519-sha256,diffie-hellman-group1-sha1", "ssh-ed25519", false, true},
                                           GuessCase{"OtherFirstKex", "diffie-hellman-group1-sha1,curve25519-sha256", "ssh-ed25519", false, false},
                                           GuessCase{"OtherFirstHostKey", "curve25519-sha256", "ssh-dss", false, false},
                                           GuessCase{"ServersWrongGuess", "diffie-hellman-group1-sha1,curve25519-sha256", "ssh-dss", true, false}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Strict key exchange and EXT_INFO

constexpr const char* kStrictKex = "diffie-hellman-group1-sha1,kex-strict-s-v00@openssh.com";
// IGNORE (2) with an empty string.
const Bytes kIgnore = Hex("02 00000000");

struct StrictCase {
    const char* name;
    const char* serverKexList;
    bool ignoreBeforeKexInit;   // the server's first packet is IGNORE
    bool ignoreDuringKex;       // IGNORE between the KEXINITs and the reply
    bool refused;
};

class CSsh2StrictKexTest : public CSsh2ClientTest, public ::testing::WithParamInterface<StrictCase> {};

// With a strict server anything but the exchange's own messages before its first NEWKEYS
// ends the connection; without, it is taken. A session that runs shows that both sides
// restarted their sequence numbers at the same points (the MACs cover them), twice with a
// re-key.
TEST_P(CSsh2StrictKexTest, RefusesStrayMessagesOnlyWhenStrict)
{
    m_server = std::make_unique<SshTestServer>(SshTestServer::Options{.kexList = GetParam().serverKexList});
    m_client = std::make_unique<CSsh2Client>(LogIn());
    // The client is given the server's version line directly and the server is never started, so
    // the test decides whether IGNORE precedes the server's KEXINIT.
    const std::string line = std::string(SshTestServer::kVersion) + "\r\n";
    m_client->Receive({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
    if (GetParam().ignoreBeforeKexInit)
        m_server->Send(kIgnore);
    m_server->SendKexInit();
    if (GetParam().ignoreDuringKex)
        m_server->Send(kIgnore);
    Pump();
    // A stray IGNORE from a strict server ends the connection before any key is exchanged.
    if (GetParam().refused) {
        EXPECT_EQ(EndText(), "Unexpected response from the server.");
        EXPECT_EQ(Count(Kind::KeyExchanged), 0u);
        return;
    }
    EXPECT_EQ(EndText(), "");
    EXPECT_EQ(Count(Kind::ShellReady), 1u);
    m_server->SendKexInit();
    Pump();
    ServerSends(ChannelData("after the re-key"));
    EXPECT_EQ(m_data, "after the re-key");
    // Two KeyExchanged events show the re-key completed as well.
    EXPECT_EQ(Count(Kind::KeyExchanged), 2u);
    EXPECT_EQ(EndText(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, CSsh2StrictKexTest,
                         ::testing::Values(StrictCase{"Strict", kStrictKex, false, false, false},
                                           StrictCase{"StrictIgnoreFirst", kStrictKex, true, false, true},
                                           StrictCase{"StrictIgnoreDuringKex", kStrictKex, false, true, true},
                                           StrictCase{"NotStrict", "diffie-hellman-group1-sha1", true, true, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CSsh2ClientTest, OnlyTheFirstKexInitOffersTheMarkers)
{
    Connect();
    m_server->SendKexInit();
    Pump();
    const std::vector<Bytes> kexInits = Sent(SSH_MSG_KEXINIT);
    ASSERT_EQ(kexInits.size(), 2u);
    const std::vector<std::string> first = CSsh2KexInit::Parse(kexInits[0])->List(SshKexList::Kex);
    const std::vector<std::string> rekey = CSsh2KexInit::Parse(kexInits[1])->List(SshKexList::Kex);
    // The markers appear in the first KEXINIT's key-exchange list and are left out of the
    // re-key's.
    for (const char* marker : {"ext-info-c", "kex-strict-c-v00@openssh.com"}) {
        EXPECT_NE(std::ranges::find(first, marker), first.end()) << marker;
        EXPECT_EQ(std::ranges::find(rekey, marker), rekey.end()) << marker;
    }
}

// EXT_INFO: a count, then each extension as a name string and a value string.
Bytes ExtInfo(const std::vector<std::pair<std::string, std::string>>& extensions)
{
    return SshTestServer::Message(SSH_MSG_EXT_INFO, [&](CSshWireWriter& w) {
        w.AppendUint32(static_cast<uint32_t>(extensions.size()));
        for (const auto& [name, value] : extensions) {
            w.AppendString(name);
            w.AppendString(value);
        }
    });
}

TEST_F(CSsh2ClientTest, ExtInfoKeepsTheServersSignatureAlgorithms)
{
    // No credentials, so the client stays in authentication and EXT_INFO arrives before log-in;
    // until then there is no list.
    Connect({}, {});
    EXPECT_FALSE(m_client->ServerSignatureAlgorithms());
    // Extensions other than server-sig-algs, including one with non-text bytes in its value, are
    // passed over without ending the connection.
    ServerSends(ExtInfo({{"no-flow-control", "p"},
                         {"server-sig-algs", "ssh-ed25519,rsa-sha2-512,ssh-dss"},
                         {"unknown@example.com", std::string("\0\xff", 2)}}));
    EXPECT_EQ(EndText(), "");
    ASSERT_TRUE(m_client->ServerSignatureAlgorithms());
    // The value is split at commas, keeping the server's order.
    EXPECT_EQ(*m_client->ServerSignatureAlgorithms(),
              (std::vector<std::string>{"ssh-ed25519", "rsa-sha2-512", "ssh-dss"}));
}

TEST_F(CSsh2ClientTest, MalformedExtInfoEndsTheConnection)
{
    Connect({}, {});
    // Dropping the last byte cuts the value string short, which ends the connection.
    Bytes cut = ExtInfo({{"server-sig-algs", "ssh-ed25519"}});
    cut.pop_back();
    ServerSends(cut);
    EXPECT_EQ(EndText(), "Unexpected response from the server.");
}

// ---------------------------------------------------------------------------------------
// The channel

TEST_F(CSsh2ClientTest, WindowIsGivenBackOnlyForConsumedData)
{
    constexpr uint32_t kWindow = CSsh2Channel::kWindow;
    m_consumeData = false;
    Connect();
    // 64 chunks of kWindow / 64 bytes fill the window exactly; nothing is consumed, so all data
    // arrives but no window goes back.
    const std::string chunk(kWindow / 64, 'x');
    for (int i = 0; i < 64; ++i)
        m_server->Send(ChannelData(chunk));
    Pump();
    EXPECT_EQ(m_data.size(), kWindow);
    EXPECT_TRUE(Sent(SSH_MSG_CHANNEL_WINDOW_ADJUST).empty());
    // Consuming half still sends no adjust; the second half brings one adjust of 0x00100000, the
    // whole window.
    m_client->DataConsumed(kWindow / 2);
    Pump();
    EXPECT_TRUE(Sent(SSH_MSG_CHANNEL_WINDOW_ADJUST).empty());
    m_client->DataConsumed(kWindow / 2);
    Pump();
    const std::vector<Bytes> adjusts = Sent(SSH_MSG_CHANNEL_WINDOW_ADJUST);
    ASSERT_EQ(adjusts.size(), 1u);
    EXPECT_EQ(HexOf(adjusts[0]), "5d" "00000007" "00100000");   // the whole window back
    // Beyond the window the server breaks the protocol.
    m_consumeData = false;
    // With consumption off again the refilled window takes 64 more chunks; the 65th overruns it
    // and ends the connection, and the loop stops as soon as Ended appears.
    for (int i = 0; i < 65 && EndText().empty(); ++i)
        ServerSends(ChannelData(chunk));
    EXPECT_EQ(EndText(), "Unexpected response from the server.");
}

// With the consumer keeping up, one adjustment follows once less than half the window is
// left, and brings it back whole.
TEST_F(CSsh2ClientTest, WindowIsAdjustedOnceBelowTheLowWaterMark)
{
    constexpr uint32_t kHalf = CSsh2Channel::kWindow / 2;
    Connect();
    // kHalf is 0x80000, 524,288 bytes: 32 chunks of 16,384 leave exactly half the window, which is
    // not yet below the mark.
    for (uint32_t sent = 0; sent < kHalf; sent += 16384)
        m_server->Send(ChannelData(std::string(16384, 'x')));
    Pump();
    EXPECT_TRUE(Sent(SSH_MSG_CHANNEL_WINDOW_ADJUST).empty());
    // One more byte leaves less than half, so one adjust returns everything consumed, 0x00080001 =
    // 524,289.
    ServerSends(ChannelData("y"));
    const std::vector<Bytes> adjusts = Sent(SSH_MSG_CHANNEL_WINDOW_ADJUST);
    ASSERT_EQ(adjusts.size(), 1u);
    EXPECT_EQ(HexOf(adjusts[0]), "5d" "00000007" "00080001");   // half the window and 1 byte back
}

TEST_F(CSsh2ClientTest, SendingHonoursTheServersWindowAndMaximumPacket)
{
    // The server opens the channel with no window and a 100-byte maximum packet.
    Connect({.channelWindow = 0, .channelMaxPacket = 100});
    // SendData queues all 250 bytes and returns the count accepted, although nothing can be sent
    // yet.
    EXPECT_EQ(m_client->SendData(Bytes(250, 'a')), 250u);
    Pump();
    EXPECT_TRUE(Sent(SSH_MSG_CHANNEL_DATA).empty());
    // 150 bytes of window release a full 100-byte packet and a 50-byte one; each payload adds 9
    // bytes: message number, recipient channel and string length.
    ServerSends(WindowAdjust(150));
    std::vector<Bytes> data = Sent(SSH_MSG_CHANNEL_DATA);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].size(), 9u + 100);
    EXPECT_EQ(data[1].size(), 9u + 50);
    // The remaining 100 bytes go out and 900 bytes of window are left.
    ServerSends(WindowAdjust(1000));
    data = Sent(SSH_MSG_CHANNEL_DATA);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[2].size(), 9u + 100);
    // The queue is bounded: what does not fit is left to the caller. 900 bytes of window are
    // left, so that much of a full queue goes out at once and makes room again.
    EXPECT_EQ(m_client->SendData(Bytes(CSsh2Channel::kSendQueueLimit + 10, 'b')), CSsh2Channel::kSendQueueLimit);
    // The full queue sent 900 bytes at once, freeing 900 bytes of room, so this call accepts 900;
    // with no window left the queue stays full and the next call accepts 0.
    EXPECT_EQ(m_client->SendData(Bytes(1000, 'c')), 900u);
    EXPECT_EQ(m_client->SendData(Bytes(1000, 'c')), 0u);
}

// The data packets of one read make one Data event, in order with the events between them.
TEST_F(CSsh2ClientTest, DataOfOneReadIsOneEventBetweenOtherEvents)
{
    Connect();
    const size_t eventsBefore = m_events.size();
    m_server->Send(ChannelData("ab"));
    m_server->Send(ChannelData("cd"));
    // A non-data event between data packets splits them: "ab" and "cd" merge into one Data event,
    // then ExitStatus, then "ef".
    m_server->Send(SshTestServer::Message(SSH_MSG_CHANNEL_REQUEST, [](CSshWireWriter& w) {
        w.AppendUint32(1);
        w.AppendString(std::string_view("exit-status"));
        w.AppendBoolean(false);
        w.AppendUint32(0);
    }));
    m_server->Send(ChannelData("ef"));
    Pump();

    std::vector<std::pair<Kind, std::string>> events;
    for (size_t i = eventsBefore; i < m_events.size(); ++i)
        events.emplace_back(m_events[i].kind, std::string(m_events[i].bytes.begin(), m_events[i].bytes.end()));
    const std::vector<std::pair<Kind, std::string>> expected{
        {Kind::Data, "abcd"}, {Kind::ExitStatus, ""}, {Kind::Data, "ef"}};
    EXPECT_EQ(events, expected);
}

TEST_F(CSsh2ClientTest, ChannelRequestsEofAndClose)
{
    Connect();
    const size_t before = m_server->received.size();
    // A channel request wanting a reply that the client does not handle gets CHANNEL_FAILURE (100,
    // 0x64) to channel 7.
    ServerSends(SshTestServer::Message(SSH_MSG_CHANNEL_REQUEST, [](CSshWireWriter& w) {
        w.AppendUint32(1);
        w.AppendString(std::string_view("keepalive@openssh.com"));
        w.AppendBoolean(true);
    }));
    ASSERT_EQ(m_server->received.size(), before + 1);
    EXPECT_EQ(HexOf(m_server->received.back()), "64" "00000007");
    ServerSends(SshTestServer::Message(SSH_MSG_CHANNEL_REQUEST, [](CSshWireWriter& w) {
        w.AppendUint32(1);
        w.AppendString(std::string_view("exit-status"));
        w.AppendBoolean(false);
        w.AppendUint32(42);
    }));
    // EOF (96, 0x60) then CLOSE (97, 0x61) on channel 1.
    ServerSends(Hex("60 00000001"));
    ServerSends(Hex("61 00000001"));
    ASSERT_NE(Last(Kind::ExitStatus), nullptr);
    // The exit status arrives as the event's value, 42.
    EXPECT_EQ(Last(Kind::ExitStatus)->value, 42u);
    EXPECT_EQ(Count(Kind::Eof), 1u);
    EXPECT_EQ(Count(Kind::ChannelClosed), 1u);
    // The client answers CLOSE with its own CLOSE to channel 7 and sends nothing for EOF or
    // exit-status, so exactly two payloads were added.
    EXPECT_EQ(HexOf(m_server->received.back()), "61" "00000007");
    EXPECT_EQ(m_server->received.size(), before + 2);
    EXPECT_EQ(EndText(), "");
}

TEST_F(CSsh2ClientTest, DataForAnotherChannelIsRefused)
{
    Connect();
    // Data for channel 9, which the client never opened, is a protocol error.
    ServerSends(ChannelData("x", 9));
    EXPECT_EQ(EndText(), "Unexpected response from the server.");
}

TEST_F(CSsh2ClientTest, ServerOpenedChannelIsRefused)
{
    Connect();
    ServerSends(SshTestServer::Message(SSH_MSG_CHANNEL_OPEN, [](CSshWireWriter& w) {
        w.AppendString(std::string_view("x11"));
        w.AppendUint32(12);
        w.AppendUint32(1000);
        w.AppendUint32(1000);
    }));
    // CHANNEL_OPEN_FAILURE (92, 0x5c) to the server's channel 12 with reason 1, administratively
    // prohibited, and empty description and language; the connection stays up.
    EXPECT_EQ(HexOf(m_server->received.back()), "5c" "0000000c" "00000001" "00000000" "00000000");
    EXPECT_EQ(EndText(), "");
}

// ---------------------------------------------------------------------------------------
// Authentication

TEST_F(CSsh2ClientTest, BannerAndWrongPasswordAskAgain)
{
    m_logins = {{.user = "tester", .password = SshTestServer::kPassword}};
    // The stored password "wrong" is refused; the client asks again with retry set and the queued
    // right password logs in, so password is sent twice after "none".
    Connect({.banner = "Welcome\n"}, LogIn("wrong"));
    ASSERT_NE(Last(Kind::Banner), nullptr);
    EXPECT_EQ(Last(Kind::Banner)->text, "Welcome\n");
    ASSERT_NE(Last(Kind::CredentialsNeeded), nullptr);
    EXPECT_TRUE(Last(Kind::CredentialsNeeded)->retry);
    EXPECT_EQ(Count(Kind::ShellReady), 1u);
    EXPECT_EQ(RequestedMethods(), (std::vector<std::string>{"none", "password", "password"}));
}

TEST_F(CSsh2ClientTest, NoCredentialsAsksFirstAndCancelEnds)
{
    Connect({}, {});
    ASSERT_NE(Last(Kind::CredentialsNeeded), nullptr);
    EXPECT_FALSE(Last(Kind::CredentialsNeeded)->retry);
    // Without a log-in not even "none" is sent; the client first asks for credentials, with retry
    // false.
    EXPECT_TRUE(Sent(SSH_MSG_USERAUTH_REQUEST).empty());
    m_client->Cancel();
    // The comma operator runs Drain first, so the Ended event raised by Cancel is recorded before
    // EndText reads it.
    EXPECT_EQ((Drain(), EndText()), "Connection aborted.");
}

// A key log-in whose password serves as the key's passphrase, as the traces show.
const SshLogin kKeyLogin{.user = "tester", .usePublicKey = true, .password = "passphrase"};
const SshLogin kPasswordLogin{.user = "tester", .password = SshTestServer::kPassword};

struct LogInCase {
    const char* name;
    bool keyAuthorized;
    bool keyThenPassword;
    std::string storedPassword;   // the log-in the client starts with, for user "tester"
    std::vector<SshLogin> answers;
    // Expected AuthenticationTrace of the events.
    std::vector<std::string> trace;
    std::vector<std::string> methods;   // of the requests sent, as RequestedMethods gives them

    // Lets the test framework print a case by its name alone.
    friend void PrintTo(const LogInCase& c, std::ostream* os) { *os << c.name; }
};

class CSsh2LogInTest : public CSsh2ClientTest, public ::testing::WithParamInterface<LogInCase> {};

// The server accepts a request for "publickey" only when its signature over the session
// identifier and the request verifies under the authorized key.
TEST_P(CSsh2LogInTest, AsksTellsAndSends)
{
    const LogInCase& c = GetParam();
    m_logins.assign(c.answers.begin(), c.answers.end());
    m_userKey = AuthenticationKey{TestKeyPair(SshProtocol::V2)};
    SshTestServer::Options server;
    // Only authorized cases put the test key's public blob on the server.
    if (c.keyAuthorized)
        server.authorizedKey.assign(m_userKey->keys->publicBlob.Data(),
                                    m_userKey->keys->publicBlob.Data() + m_userKey->keys->publicBlob.Length());
    server.keyThenPassword = c.keyThenPassword;
    // An empty storedPassword means no stored log-in, so the first answer comes from m_logins.
    Connect(server, c.storedPassword.empty() ? CSsh2Client::Options{} : LogIn(c.storedPassword));

    EXPECT_EQ(AuthenticationTrace(m_events), c.trace);
    // Every request names user tester and the ssh-connection service.
    for (const Bytes& request : Sent(SSH_MSG_USERAUTH_REQUEST)) {
        CSshWireReader reader(request);
        reader.Skip(1);
        EXPECT_EQ(reader.ReadString(), CByteBlock(std::string_view("tester")));
        EXPECT_EQ(reader.ReadString(), CByteBlock(std::string_view("ssh-connection")));
    }
    EXPECT_EQ(RequestedMethods(), c.methods);
    EXPECT_EQ(Count(Kind::ShellReady), 1u);
    EXPECT_EQ(EndText(), "");
}

// In PartialSuccessThenPassword the signed key is accepted only in part, so the client asks again
// and sends the password; in StoredPasswordRefusedThenKey a refused stored password leads to a key
// log-in.
INSTANTIATE_TEST_SUITE_P(
    Table, CSsh2LogInTest,
    ::testing::Values(
        LogInCase{"AuthorizedKey", true, false, "", {kKeyLogin},
                  {"credentials", "key tester passphrase", "authenticated"}, {"none", "publickey 0", "publickey 1"}},
        LogInCase{"RefusedKeyThenPassword", false, false, "", {kKeyLogin, kPasswordLogin},
                  {"credentials", "key tester passphrase", "store", "credentials again", "store tester secret",
                   "authenticated"},
                  {"none", "publickey 0", "password"}},
        LogInCase{"PartialSuccessThenPassword", true, true, "", {kKeyLogin, kPasswordLogin},
                  {"credentials", "key tester passphrase", "store", "credentials again", "store tester secret",
                   "authenticated"},
                  {"none", "publickey 0", "publickey 1", "password"}},
        LogInCase{"StoredPasswordRefusedThenKey", true, false, "wrong", {kKeyLogin},
                  {"store", "credentials again", "key tester passphrase", "authenticated"},
                  {"none", "password", "publickey 0", "publickey 1"}},
        LogInCase{"StoredPasswordSentWithoutAsking", false, false, SshTestServer::kPassword, {}, {"authenticated"},
                  {"none", "password"}}),
    [](const auto& info) { return info.param.name; });

struct KeyFailureCase {
    const char* name;
    AuthenticationKey key;
    const char* ended;

    friend void PrintTo(const KeyFailureCase& c, std::ostream* os) { *os << c.name; }
};

class CSsh2KeyFailureTest : public CSsh2ClientTest, public ::testing::WithParamInterface<KeyFailureCase> {};

TEST_P(CSsh2KeyFailureTest, EndsWithItsMessage)
{
    m_logins = {kKeyLogin};
    m_userKey = GetParam().key;
    SshTestServer::Options server;
    // The server authorizes whatever blob the pair holds, so each failure here arises on the
    // client side; cases without a pair authorize nothing.
    if (m_userKey->keys)
        server.authorizedKey.assign(m_userKey->keys->publicBlob.Bytes().begin(),
                                    m_userKey->keys->publicBlob.Bytes().end());
    Connect(server, {});
    // Each failure ends the connection with its own text.
    EXPECT_EQ(EndText(), GetParam().ended);
    // A stored pair that holds no key is never offered.
    EXPECT_EQ(RequestedMethods(), std::vector<std::string>{"none"});
}

// A blob of the name "ssh-dss" and no numbers.
const CByteBlock kNameOnly(Hex("00000007 7373682d647373"));

INSTANTIATE_TEST_SUITE_P(
    Table, CSsh2KeyFailureTest,
    ::testing::Values(
        KeyFailureCase{"Cancelled", {std::nullopt, KeyLoadFailure::ConnectionAborted}, "Connection aborted."},
        KeyFailureCase{"NotLoaded", {std::nullopt, KeyLoadFailure::CannotLoadKeys}, "Can't load keys for user."},
        KeyFailureCase{"NoKeyInTheBlob", {SshKeyPair{kNameOnly, kNameOnly}}, "Can't load keys for user."}),
    [](const auto& info) { return info.param.name; });

TEST_F(CSsh2ClientTest, PasswordChangeIsAskedAndRetried)
{
    // The server reports the password as expired, which the client turns into PasswordChangeNeeded
    // without retry.
    Connect({.passwordExpired = true});
    ASSERT_NE(Last(Kind::PasswordChangeNeeded), nullptr);
    EXPECT_EQ(Last(Kind::PasswordChangeNeeded)->text, "Your password has expired.");
    EXPECT_FALSE(Last(Kind::PasswordChangeNeeded)->retry);
    m_client->SupplyPasswordChange(SshTestServer::kPassword, "fresh");
    // After the refusal the client asks again, with retry set and a fixed prompt.
    Pump();   // the server refuses the change
    const std::vector<Bytes> requests = Sent(SSH_MSG_USERAUTH_REQUEST);
    ASSERT_EQ(requests.size(), 3u);   // "none", the password, the change
    CSshWireReader change(requests.back());
    change.Skip(1);
    for (int i = 0; i < 3; ++i)
        change.ReadString();
    // true marks a change: the old password, then the new one.
    EXPECT_EQ(change.ReadBoolean(), true);
    EXPECT_EQ(change.ReadString(), CByteBlock(std::string_view(SshTestServer::kPassword)));
    EXPECT_EQ(change.ReadString(), CByteBlock(std::string_view("fresh")));
    EXPECT_EQ(AuthenticationTrace(m_events),
              (std::vector<std::string>{"change tester", "store tester fresh", "store", "change tester"}));
    EXPECT_TRUE(Last(Kind::PasswordChangeNeeded)->retry);
    EXPECT_EQ(Last(Kind::PasswordChangeNeeded)->text, CSsh2UserAuth::kChangeRetryPrompt);
    EXPECT_EQ(EndText(), "");
}

struct MethodChoiceCase {
    const char* name;
    const char* offered;   // by the server's answer to "none" and to every refusal
    SshLogin login;
    const char* chosen;    // the request after "none"; "" when none is sent
    size_t asked;          // times "SSH Authorization" was shown
    const char* ended;

    friend void PrintTo(const MethodChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class CSsh2MethodChoiceTest : public CSsh2ClientTest, public ::testing::WithParamInterface<MethodChoiceCase> {};

// "none" comes first; the server's list and the user's choice decide what follows. The
// server refuses every log-in here.
TEST_P(CSsh2MethodChoiceTest, FollowsTheServersListAndTheUsersChoice)
{
    const MethodChoiceCase& c = GetParam();
    m_logins = {c.login};
    m_userKey = AuthenticationKey{TestKeyPair(SshProtocol::V2)};
    Connect({.failureMethods = c.offered}, {});
    const std::vector<std::string> methods = RequestedMethods();
    ASSERT_FALSE(methods.empty());
    EXPECT_EQ(methods[0], "none");
    // methods[1] is the request chosen after "none", or "" when the client sends nothing more.
    EXPECT_EQ(methods.size() > 1 ? methods[1] : "", c.chosen);
    EXPECT_EQ(Count(Kind::CredentialsNeeded), c.asked);
    EXPECT_EQ(EndText(), c.ended);
}

const SshLogin kWrongPassword{.user = "tester", .password = "wrong"};

// Password and keyboard-interactive both serve a password log-in, password preferred when offered;
// a chosen method the server does not offer sends nothing and the user is asked again, and a list
// with nothing the client speaks ends after one question.
INSTANTIATE_TEST_SUITE_P(
    Table, CSsh2MethodChoiceTest,
    ::testing::Values(
        MethodChoiceCase{"PasswordChosenAndOffered", "publickey,password", kWrongPassword, "password", 2, ""},
        MethodChoiceCase{"PasswordPreferredToKeyboardInteractive", "password,keyboard-interactive", kWrongPassword,
                         "password", 2, ""},
        MethodChoiceCase{"KeyboardInteractiveForAPassword", "publickey,keyboard-interactive", kWrongPassword,
                         "keyboard-interactive", 2, ""},
        MethodChoiceCase{"KeyChosenAndOffered", "publickey,password,keyboard-interactive", kKeyLogin, "publickey 0",
                         2, ""},
        MethodChoiceCase{"KeyChosenButNotOffered", "password", kKeyLogin, "", 2, ""},
        MethodChoiceCase{"PasswordChosenButNotOffered", "publickey", kWrongPassword, "", 2, ""},
        MethodChoiceCase{"NothingWeSpeak", "hostbased,gssapi-with-mic", kWrongPassword, "",
                         1, "User authentication failed."}),
    [](const auto& info) { return info.param.name; });

// Each step pairs the prompts, as text and echo flag, with the answers the server expects; here
// one hidden prompt.
const SshTestServer::InfoStep kPasswordStep{{{"Password: ", false}}, {SshTestServer::kPassword}};
const SshTestServer::InfoStep kNoPromptStep{{}, {}};
// Two prompts: Name echoed, Code hidden.
const SshTestServer::InfoStep kTwoPromptStep{{{"Name: ", true}, {"Code: ", false}}, {"me", "42"}};

struct KeyboardInteractiveCase {
    const char* name;
    std::string password;   // of the stored log-in
    std::vector<SshTestServer::InfoStep> steps;
    std::vector<std::optional<std::vector<std::string>>> answers;   // the owner's
    std::vector<std::string> asked;   // the requests the owner saw, as "name|instruction|prompt|[hidden]"
    size_t responses;                 // INFO_RESPONSE messages sent
    const char* ended;

    friend void PrintTo(const KeyboardInteractiveCase& c, std::ostream* os) { *os << c.name; }
};

class CSsh2KeyboardInteractiveTest : public CSsh2ClientTest,
                                     public ::testing::WithParamInterface<KeyboardInteractiveCase> {};

TEST_P(CSsh2KeyboardInteractiveTest, AnswersTheServersRequests)
{
    const KeyboardInteractiveCase& c = GetParam();
    m_infoAnswers.assign(c.answers.begin(), c.answers.end());
    Connect({.failureMethods = "keyboard-interactive", .infoSteps = c.steps}, LogIn(c.password));
    std::vector<std::string> asked;
    for (const CSsh2Event& event : m_events) {
        if (event.kind != Kind::InfoRequestNeeded)
            continue;
        // Hidden prompts are written in brackets.
        std::string text = event.info.name + "|" + event.info.instruction;
        for (const InfoPrompt& prompt : event.info.prompts)
            text += "|" + (prompt.echo ? prompt.text : "[" + prompt.text + "]");
        asked.push_back(text);
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(Sent(SSH_MSG_USERAUTH_INFO_RESPONSE).size(), c.responses);
    EXPECT_EQ(EndText(), c.ended);
    // A non-empty ended string means failure, so no Authenticated event.
    EXPECT_EQ(Count(Kind::Authenticated), *c.ended ? 0u : 1u);
}

const std::string kAskedPassword = "Test log-in|Answer the questions.|[Password: ]";

INSTANTIATE_TEST_SUITE_P(
    Table, CSsh2KeyboardInteractiveTest,
    ::testing::Values(
        // The log-in's password answers the one hidden prompt; no prompts need no one.
        KeyboardInteractiveCase{"PasswordThenNoPrompts", SshTestServer::kPassword, {kPasswordStep, kNoPromptStep},
                                {}, {}, 2, ""},
        KeyboardInteractiveCase{"WrongPasswordThenTheUsersAnswer", "wrong", {kPasswordStep, kNoPromptStep},
                                {std::vector<std::string>{SshTestServer::kPassword}}, {kAskedPassword}, 3, ""},
        KeyboardInteractiveCase{"WrongAnswersAreBounded", "wrong", {kPasswordStep},
                                std::vector<std::optional<std::vector<std::string>>>(10, std::vector<std::string>{"no"}),
                                std::vector<std::string>(CSsh2UserAuth::kMaxInfoRequests - 1, kAskedPassword),
                                CSsh2UserAuth::kMaxInfoRequests, "User authentication failed."},
        KeyboardInteractiveCase{"CancelEnds", "wrong", {kPasswordStep}, {std::nullopt}, {kAskedPassword}, 1,
                                "Connection aborted."},
        KeyboardInteractiveCase{"SeveralPromptsAskTheUser", SshTestServer::kPassword, {kTwoPromptStep},
                                {std::vector<std::string>{"me", "42"}},
                                {"Test log-in|Answer the questions.|Name: |[Code: ]"}, 1, ""},
        KeyboardInteractiveCase{"AnswersMustMatchThePrompts", SshTestServer::kPassword, {kTwoPromptStep},
                                {std::vector<std::string>{"me"}},
                                {"Test log-in|Answer the questions.|Name: |[Code: ]"}, 0, "Connection aborted."}),
    [](const auto& info) { return info.param.name; });

// Each key is offered without a signature; only the one the server accepts signs.
TEST_F(CSsh2ClientTest, KeysAreOfferedInTurnAndOnlyTheAcceptedOneSigns)
{
    // A second key, not authorized on the server, offered first.
    const SshKeyPair other = GenerateKeyPair(SshProtocol::V2, std::vector<uint8_t>(64, 0x11));
    const SshKeyPair& authorized = TestKeyPair(SshProtocol::V2);
    m_keyPairs = {other, authorized};
    m_logins = {kKeyLogin};
    Connect({.authorizedKey = Bytes(authorized.publicBlob.Bytes().begin(), authorized.publicBlob.Bytes().end())}, {});
    EXPECT_EQ(EndText(), "");
    EXPECT_EQ(Count(Kind::Authenticated), 1u);
    std::vector<CByteBlock> offered;
    for (const Bytes& request : Sent(SSH_MSG_USERAUTH_REQUEST)) {
        CSshWireReader reader(request);
        reader.Skip(1);
        for (int i = 0; i < 3; ++i)
            reader.ReadString();
        // "none" has no boolean after the method, so the read fails and the request is skipped.
        if (!reader.ReadBoolean().has_value())
            continue;   // "none"
        EXPECT_EQ(reader.ReadString(), CByteBlock(std::string_view("ssh-dss")));
        offered.push_back(reader.ReadString().value());
    }
    // Each key is first offered unsigned; the refused key stops there, while the authorized one is
    // offered and then sent signed.
    EXPECT_EQ(RequestedMethods(), (std::vector<std::string>{"none", "publickey 0", "publickey 0", "publickey 1"}));
    EXPECT_EQ(offered, (std::vector<CByteBlock>{other.publicBlob, authorized.publicBlob, authorized.publicBlob}));
}

// ---------------------------------------------------------------------------------------
// The terminal's size

// Before the channel a new size waits for "pty-req"; from then on each one is sent.
TEST_F(CSsh2ClientTest, SizeGoesIntoThePtyRequestThenIntoWindowChanges)
{
    Connect({}, {});
    // Before the channel exists the new size is only kept; it goes into pty-req, with terminal
    // name vt420 since no options were given.
    m_client->ResizeTerminal(90, 33);
    m_client->SupplyLogin(kPasswordLogin);
    Pump();
    std::vector<Bytes> requests = Sent(SSH_MSG_CHANNEL_REQUEST);
    ASSERT_EQ(requests.size(), 2u);
    // Compares the first 34 payload bytes, 68 hex digits: number, channel, name, want-reply,
    // terminal and the two sizes; 0x5a is 90 columns and 0x21 is 33 rows.
    EXPECT_EQ(HexOf(requests[0]).substr(0, 2 * (1 + 4 + 4 + 7 + 1 + 4 + 5 + 8)),
              "62" "00000007" "00000007" + HexOf(BytesOf("pty-req")) + "01" "00000005" + HexOf(BytesOf("vt420")) +
                  "0000005a" "00000021");
    m_client->ResizeTerminal(100, 40);
    Pump();
    requests = Sent(SSH_MSG_CHANNEL_REQUEST);
    ASSERT_EQ(requests.size(), 3u);
    // Once the channel is up each resize sends window-change, a 13-byte name, without want-reply:
    // 0x64 is 100 columns, 0x28 is 40 rows, then zero pixels.
    EXPECT_EQ(HexOf(requests[2]), "62" "00000007" "0000000d" + HexOf(BytesOf("window-change")) + "00"
                                  "00000064" "00000028" "00000000" "00000000");
    EXPECT_EQ(EndText(), "");
}

} // namespace
