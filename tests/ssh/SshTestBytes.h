#pragma once
// Helpers of the SSH tests: bytes from hexadecimal text and back, text as bytes, and a
// random source that gives only zero bytes, so that padding and cookies are known.

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

// "00 0a ff" or "000aff" as bytes.
inline Bytes Hex(std::string_view text)
{
    Bytes bytes;
    std::string digits;
    for (const char c : text)
        if (c != ' ')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string HexOf(std::span<const uint8_t> bytes)
{
    std::string text;
    for (const uint8_t b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += hex;
    }
    return text;
}

inline Bytes BytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Counts up from `first`: 00 01 02 ... for keys and IVs that are easy to reproduce.
inline Bytes Counting(uint8_t first, size_t n)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

class CZeroRandom : public CryptoPP::RandomNumberGenerator {
public:
    void GenerateBlock(CryptoPP::byte* output, size_t size) override { std::memset(output, 0, size); }
};
