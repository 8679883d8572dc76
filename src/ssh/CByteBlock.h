#pragma once
// An owned block of bytes with a 32-bit length: version strings, key-exchange payloads, host
// key blobs, hashes, IVs and keys. The bytes are wiped when they are freed or cut off, since
// many blocks hold key material.
//
// Threads: none of its own; one owner at a time.

#include <cryptopp/secblock.h>

#include <cstdint>
#include <span>
#include <string_view>

class CByteBlock {
public:
    CByteBlock() = default;
    explicit CByteBlock(std::span<const uint8_t> bytes) { Assign(bytes); }
    explicit CByteBlock(std::string_view text);

    // Replaces the content with a copy of `bytes` and frees the old bytes. More than 4 GiB - 1 bytes is a programming
    // error (std::length_error).
    void Assign(std::span<const uint8_t> bytes);
    // Cuts the block to `length` bytes in place, without reallocating; a length that is not
    // shorter changes nothing.
    void Truncate(uint32_t length);

    uint32_t Length() const { return m_length; }
    bool Empty() const { return m_length == 0; }
    const uint8_t* Data() const { return m_bytes.data(); }
    uint8_t* Data() { return m_bytes.data(); }
    std::span<const uint8_t> Bytes() const { return {m_bytes.data(), m_length}; }

    bool operator==(const CByteBlock& other) const;

private:
    CryptoPP::SecByteBlock m_bytes;   // wipes what it frees
    uint32_t m_length = 0;            // at most m_bytes.size()
};
