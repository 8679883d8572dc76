#pragma once
// Verification of "ssh-dss" signatures (RFC 4253 section 6.6): DSA over SHA-1 with the
// public key p, q, g, y of an "ssh-dss" key blob. The signature blob is string "ssh-dss"
// and string r || s (20 bytes each); a bare 40-byte r || s, as some servers send it, is
// accepted too.
//
// Threads: none; no state.

#include <cstdint>
#include <span>

class CSshDssSignature {
public:
    static constexpr uint32_t kSignatureSize = 40;
    // Larger keys are refused before any arithmetic, so that a hostile key costs no time.
    static constexpr unsigned kMaxPrimeBits = 3072;

    // Whether `signatureBlob` signs `message` under `keyBlob`. Malformed blobs and key
    // material that the arithmetic refuses are a failed verification, never an exception.
    static bool Verify(std::span<const uint8_t> keyBlob, std::span<const uint8_t> signatureBlob,
                       std::span<const uint8_t> message);
    // Whether the server sent r || s without the name and length around it.
    static bool IsBare(std::span<const uint8_t> signatureBlob) { return signatureBlob.size() == kSignatureSize; }
};
