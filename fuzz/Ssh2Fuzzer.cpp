// Feeds a server's bytes to the SSH2 client core. The first byte chooses where the bytes
// come in and the piece size:
//   mode 0: the raw stream from the first byte on (identification, packets before the keys,
//           KEXINIT, the key-exchange reply with its host key and signature);
//   mode 1: payloads sent by a server of the tests' own, encrypted, while the client tries a
//           wrong password and a refused public key in turn, again and again (the
//           authentication dispatcher);
//   mode 2: the same once the shell runs (the connection dispatcher and the channel).
// In modes 1 and 2 the rest is a sequence of payloads, each a 16-bit big-endian length and
// that many bytes; the client's own sends (typed bytes, a new terminal size) are interleaved.
// Whatever comes, the core must not crash, everything it sends must be well-formed packets
// for the server, and Ended must be its last event.

#include "SshTestKeys.h"
#include "SshTestServer.h"

#include "ssh/CSsh2Client.h"

#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Run {
    explicit Run(std::string password) : password(std::move(password)) {}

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

void FeedPayloads(const uint8_t* data, size_t size, bool loggedIn)
{
    Run run(loggedIn ? SshTestServer::kPassword : "wrong");
    run.server.Start();
    run.Exchange();
    const auto expected = loggedIn ? CSsh2Client::State::Connection : CSsh2Client::State::Authentication;
    Check(run.client.CurrentState() == expected);
    for (size_t at = 0; at + 2 <= size && !run.ended;) {
        const size_t length = std::min<size_t>(size_t{data[at]} << 8 | data[at + 1], size - at - 2);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    switch (choice % 3) {
    case 0:
        FeedRaw(data + 1, size - 1, 1 + (choice >> 2) * 41);
        break;
    case 1:
        FeedPayloads(data + 1, size - 1, false);
        break;
    default:
        FeedPayloads(data + 1, size - 1, true);
        break;
    }
    return 0;
}
