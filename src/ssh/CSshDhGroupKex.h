#pragma once
// Diffie-Hellman key exchange over a fixed group (RFC 4253 section 8): the client sends
// KEXDH_INIT with e = g^x mod p, the server answers KEXDH_REPLY with its host key, f and a
// signature over H = HASH(V_C, V_S, I_C, I_S, K_S, e, f, K), K = f^x mod p. The private
// exponent x is fresh for every exchange, from the caller's random source, with its top bit
// set so that it has the full kExponentBits.
//
// Threads: as ISshKexMethod.

#include "ssh/ISshKexMethod.h"

#include <cryptopp/integer.h>

class CSshDhGroupKex : public ISshKexMethod {
public:
    using HashMaker = std::unique_ptr<CryptoPP::HashTransformation> (*)();

    static constexpr unsigned kExponentBits = 256;
    // The 1024-bit prime of RFC 2409 section 6.2 (Oakley Group 2), generator 2.
    static const char* const kOakleyGroup2;

    // `primeHex`: the group's prime as hexadecimal digits.
    CSshDhGroupKex(const char* primeHex, unsigned generator, HashMaker newHash);

    CSshKexStep Start(CryptoPP::RandomNumberGenerator& random) override;
    CSshKexStep Receive(std::span<const uint8_t> payload, const CSshKexHashInputs& inputs) override;
    std::unique_ptr<CryptoPP::HashTransformation> NewHash() const override { return m_newHash(); }

    const CryptoPP::Integer& Prime() const { return m_p; }

private:
    CryptoPP::Integer m_p;
    CryptoPP::Integer m_g;
    HashMaker m_newHash;
    CryptoPP::Integer m_x;   // the private exponent of the running exchange
    CryptoPP::Integer m_e;
};
