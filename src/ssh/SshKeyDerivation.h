#pragma once
// Key derivation (RFC 4253 section 7.2): the value for letter X ("A".."F") is
// K1 = HASH(K || H || X || session_id), K2 = HASH(K || H || K1), K3 = HASH(K || H || K1 || K2),
// ... taken as long as needed. K is the shared secret in its mpint encoding.
//
// Threads: none; no state.

#include "ssh/CByteBlock.h"

#include <cryptopp/cryptlib.h>

// The letters of the six values, in the order the key exchange uses them.
enum class SshKeyLetter : char {
    IvClientToServer = 'A',
    IvServerToClient = 'B',
    KeyClientToServer = 'C',
    KeyServerToClient = 'D',
    MacClientToServer = 'E',
    MacServerToClient = 'F',
};

CByteBlock DeriveSshKey(CryptoPP::HashTransformation& hash, const CByteBlock& sharedSecret,
                        const CByteBlock& exchangeHash, SshKeyLetter letter, const CByteBlock& sessionId,
                        uint32_t length);
