#pragma once
// The SSH wire encodings (RFC 4251 section 5), all big-endian: byte, boolean, uint32,
// string (a uint32 length and that many bytes), mpint (a string holding a two's-complement
// number, most significant byte first, in the fewest bytes: zero is the empty string, and a
// non-negative number whose top bit is set gets a leading zero byte) and name-list (a string
// of names separated by commas).
//
// CSshWireReader reads them from bytes that came from a peer, so every read is checked: a
// value that is cut short or malformed gives std::nullopt and consumes nothing, so the
// reader stays where it was and the caller can wait for more bytes or report the fault.
// CSshWireWriter appends them to a growing buffer.
//
// Threads: none of their own; one user at a time.

#include "ssh/CByteBlock.h"

#include <cryptopp/integer.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CSshWireReader {
public:
    // Reads from `bytes`, which must outlive the reader.
    explicit CSshWireReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    std::optional<uint8_t> ReadByte();
    // Any byte other than 0 is true.
    std::optional<bool> ReadBoolean();
    std::optional<uint32_t> ReadUint32();
    // The content of a string; a length beyond the bytes left fails.
    std::optional<CByteBlock> ReadString();
    // The same without a copy: a view into the reader's bytes.
    std::optional<std::span<const uint8_t>> ReadStringView();
    // An mpint of any sign. An mpint in more bytes than it needs (a redundant leading 0x00
    // or 0xFF, or zero written as 0x00) is malformed.
    std::optional<CryptoPP::Integer> ReadMpint();
    // A non-negative mpint as its magnitude: big-endian, without the sign byte, empty for
    // zero. A negative mpint fails here.
    std::optional<CByteBlock> ReadMpintMagnitude();
    // The names in order; the empty string is the empty list. An empty name (",a", "a,,b",
    // "a,") or a character outside printable US-ASCII is malformed.
    std::optional<std::vector<std::string>> ReadNameList();
    // Passes over `n` bytes; false when fewer are left.
    bool Skip(size_t n);

    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_bytes.size() - m_position; }

private:
    // `n` bytes from `offset` bytes ahead, without consuming them; none when fewer are left.
    std::optional<std::span<const uint8_t>> Peek(size_t offset, size_t n) const;
    // The content of the string at the position, and the size of the whole encoding.
    std::optional<std::span<const uint8_t>> PeekString(size_t& encodedSize) const;
    std::optional<std::span<const uint8_t>> PeekMpint(size_t& encodedSize) const;

    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
};

class CSshWireWriter {
public:
    void AppendByte(uint8_t value);
    void AppendBoolean(bool value);
    void AppendUint32(uint32_t value);
    // More than 4 GiB - 1 bytes is a programming error (std::length_error).
    void AppendString(std::span<const uint8_t> bytes);
    void AppendString(std::string_view text);
    void AppendString(const CByteBlock& block) { AppendString(block.Bytes()); }
    void AppendMpint(const CryptoPP::Integer& value);
    // A non-negative number given as its big-endian magnitude; leading zero bytes are
    // dropped and a sign byte added as the encoding needs.
    void AppendMpintMagnitude(std::span<const uint8_t> magnitude);
    // The names joined with commas. A name that is empty or holds a comma or a character
    // outside printable US-ASCII is a programming error (std::invalid_argument).
    void AppendNameList(std::span<const std::string> names);
    // Bytes as they are, without a length.
    void AppendRaw(std::span<const uint8_t> bytes);

    std::span<const uint8_t> Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
