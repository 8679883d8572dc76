#pragma once
// "ssh-dss" signatures (RFC 4253 section 6.6): DSA over SHA-1. Verification uses the public
// key p, q, g, y of an "ssh-dss" key blob; signing the private key blob, which is the public
// blob followed by x. The signature blob is string "ssh-dss" and string r || s (20 bytes
// each); a bare 40-byte r || s, as some servers send it, is accepted too.
//
// Threads: none; no state.

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class CSshDssSignature {
public:
    static constexpr uint32_t kSignatureSize = 40;
    // Larger keys are refused before any arithmetic, so that a hostile key costs no time.
    static constexpr unsigned kMaxPrimeBits = 3072;

    // Whether `signatureBlob` signs `message` under `keyBlob`. Malformed blobs and key
    // material that the arithmetic refuses are a failed verification, never an exception.
    static bool Verify(std::span<const uint8_t> keyBlob, std::span<const uint8_t> signatureBlob,
                       std::span<const uint8_t> message);
    // The signature blob of `message` under `privateBlob`, the nonce drawn from `random`;
    // nullopt when the blob is no "ssh-dss" private key with a 160-bit q.
    static std::optional<std::vector<uint8_t>> Sign(std::span<const uint8_t> privateBlob,
                                                    std::span<const uint8_t> message,
                                                    CryptoPP::RandomNumberGenerator& random);
    // Whether the server sent r || s without the name and length around it.
    static bool IsBare(std::span<const uint8_t> signatureBlob) { return signatureBlob.size() == kSignatureSize; }
};
