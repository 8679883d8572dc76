// Feeds a server's bytes to the SSH2 client core. The first byte, modulo 3, chooses where the
// bytes come in:
//   mode 0: the raw stream from the first byte on (identification, packets before the keys,
//           KEXINIT, the key-exchange reply with its host key and signature); the rest of the
//           first byte chooses the piece size;
//   mode 1: payloads sent by a server of the tests' own, encrypted, while the client tries a
//           wrong password and a refused public key in turn, again and again (the
//           authentication dispatcher);
//   mode 2: the same once the shell runs (the connection dispatcher and the channel).
// In modes 1 and 2 the first byte divided by 3 chooses the cipher and MAC the server offers
// (kProtections; 0 is the legacy pair) and whether the rest is raw: raw bytes go straight
// into the client's packet layer under those keys, in pieces of 1 to 64 bytes (the first
// byte of the rest), so that the lengths and trailers of encrypt-and-MAC, encrypt-then-MAC
// and AEAD packets are read from anything; otherwise the rest is a sequence of payloads, each
// a 16-bit big-endian length and that many bytes, that the server seals, with the client's
// own sends (typed bytes, a new terminal size) interleaved.
// Whatever comes, the core must not crash, everything it sends must be well-formed packets
// for the server, and Ended must be its last event.

#include "SshTestKeys.h"
#include "SshTestServer.h"

#include "ssh/CSsh2Client.h"
#include "ssh/CSsh2Packet.h"

#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Protection {
    const char* cipher;
    const char* mac;
};

const Protection kProtections[] = {
    {"aes128-cbc", "hmac-sha1"},
    {"chacha20-poly1305@openssh.com", "hmac-sha1"},
    {"aes128-gcm@openssh.com", "hmac-sha1"},
    {"aes256-ctr", "hmac-sha2-256-etm@openssh.com"},
    {"3des-cbc", "hmac-sha1-etm@openssh.com"},
    {"aes192-ctr", "hmac-sha2-512"},
};
constexpr size_t kProtectionCount = std::size(kProtections);

struct Run {
    Run(std::string password, const Protection& protection)
        : password(std::move(password)), server({.cipher = protection.cipher, .mac = protection.mac})
    {
    }

    std::string password;
    SshTestServer server;
    CSsh2Client client{Options()};
    bool ended = false;
    bool nextWithKey = false;

    static CSsh2Client::Options Options()
    {
        CSsh2Client::Options options;
        options.user = "fuzz";
        return options;
    }

    // Events answered; Ended must come last.
    void Drain()
    {
        while (std::optional<CSsh2Event> event = client.NextEvent()) {
            Check(!ended);
            ended = event->kind == CSsh2Event::Kind::Ended;
            if (event->kind == CSsh2Event::Kind::HostKey)
                client.AnswerHostKey(true);
            if (event->kind == CSsh2Event::Kind::CredentialsNeeded) {
                client.SupplyLogin({.user = "fuzz", .usePublicKey = nextWithKey, .password = password});
                nextWithKey = !nextWithKey;
            }
            if (event->kind == CSsh2Event::Kind::UserKeyNeeded)
                client.SupplyUserKey({TestKeyPair(SshProtocol::V2)});
            if (event->kind == CSsh2Event::Kind::SignatureNeeded)
                client.SupplySignature(event->key->Sign(event->bytes, event->text));
            if (event->kind == CSsh2Event::Kind::Data)
                client.DataConsumed(event->bytes.size());
        }
    }

    void Exchange()
    {
        for (int round = 0; round < 20; ++round) {
            const Bytes toServer = client.TakeOutput();
            server.Receive(toServer);
            Check(!server.Failed());
            const Bytes toClient = server.TakeOutput();
            client.Receive(toClient);
            Drain();
            if (toServer.empty() && toClient.empty())
                return;
        }
    }
};

void FeedRaw(const uint8_t* data, size_t size, size_t piece)
{
    CSsh2Client client(Run::Options());
    bool ended = false;
    for (size_t at = 0; at < size; at += piece) {
        client.Receive({data + at, std::min(piece, size - at)});
        while (std::optional<CSsh2Event> event = client.NextEvent()) {
            Check(!ended);
            ended = event->kind == CSsh2Event::Kind::Ended;
            if (event->kind == CSsh2Event::Kind::HostKey)
                client.AnswerHostKey(true);
        }
        client.TakeOutput();
    }
}

void FeedPayloads(Run& run, const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 2 <= size && !run.ended;) {
        // The test server sends what any server may (oversized packets come through FeedRaw).
        const size_t length = std::min<size_t>(
            {size_t{data[at]} << 8 | data[at + 1], size - at - 2, CSsh2Packet::kMaxPayload});
        at += 2;
        if (length > 0)
            run.server.Send({data + at, length});
        at += length;
        const uint8_t typed[] = {'l', 's', '\r'};
        run.client.SendData(typed);
        run.client.ResizeTerminal(static_cast<uint32_t>(80 + at % 53), 24);
        run.Exchange();
    }
}

// Raw bytes into the client's packet layer under the keys; the server is left out of step.
void FeedRawUnderKeys(Run& run, const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const size_t piece = 1 + data[0] % 64;
    for (size_t at = 1; at < size && !run.ended; at += piece) {
        run.client.Receive({data + at, std::min(piece, size - at)});
        run.Drain();
        run.client.TakeOutput();
    }
}

void FeedUnderKeys(uint8_t choice, const uint8_t* data, size_t size)
{
    const bool loggedIn = choice % 3 == 2;
    const size_t variant = choice / 3;
    Run run(loggedIn ? SshTestServer::kPassword : "wrong", kProtections[variant % kProtectionCount]);
    run.server.Start();
    run.Exchange();
    const auto expected = loggedIn ? CSsh2Client::State::Connection : CSsh2Client::State::Authentication;
    Check(run.client.CurrentState() == expected);
    if (variant / kProtectionCount % 2 == 1)
        FeedRawUnderKeys(run, data, size);
    else
        FeedPayloads(run, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    if (choice % 3 == 0)
        FeedRaw(data + 1, size - 1, 1 + (choice >> 2) * 41);
    else
        FeedUnderKeys(choice, data + 1, size - 1);
    return 0;
}
