#pragma once
// One key-exchange method (RFC 4253 section 7 and its successors): the messages of its own
// (numbers 30..49) that the client sends and receives between the KEXINITs and NEWKEYS,
// and what it yields: the shared secret, the exchange hash, and the server's host key and
// signature for the caller to check. Fixed groups send one message and read one reply;
// group exchange and ECDH are further implementations with their own messages and hash
// inputs, chosen by the algorithm table.
//
// Threads: none of its own; one key exchange at a time.

#include "ssh/CByteBlock.h"

#include <cryptopp/cryptlib.h>

#include <memory>
#include <optional>
#include <vector>

class CSshWireReader;

// What the exchange hash covers besides the method's own values.
struct CSshKexHashInputs {
    CByteBlock clientVersion;   // V_C, without CR LF
    CByteBlock serverVersion;   // V_S, without CR LF
    CByteBlock clientKexInit;   // I_C, from the message number to the end of the payload
    CByteBlock serverKexInit;   // I_S
};

// A finished exchange.
struct CSshKexOutcome {
    CByteBlock sharedSecret;    // K as the key derivation hashes it (an mpint encoding)
    CByteBlock exchangeHash;    // H
    CByteBlock hostKey;         // K_S
    CByteBlock signature;       // the server's signature blob over H
};

// What one message of the method leads to: messages to send, and the outcome once the
// exchange is complete.
struct CSshKexStep {
    std::vector<std::vector<uint8_t>> send;
    std::optional<CSshKexOutcome> outcome;
};

class ISshKexMethod {
public:
    virtual ~ISshKexMethod() = default;

    // The client's first message(s), sent right after the client's KEXINIT.
    virtual CSshKexStep Start(CryptoPP::RandomNumberGenerator& random) = 0;
    // A message of the method from the server (its payload, message number first). Throws
    // CSshError when it is not the one expected, malformed or unacceptable.
    virtual CSshKexStep Receive(std::span<const uint8_t> payload, const CSshKexHashInputs& inputs) = 0;
    // The hash of the exchange hash, which the key derivation also uses.
    virtual std::unique_ptr<CryptoPP::HashTransformation> NewHash() const = 0;
};
