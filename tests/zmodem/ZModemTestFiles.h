#pragma once
// Files for the ZModem tests: payloads that hold every byte value and the sequences that
// trouble a line (CR NUL, CR LF, CAN runs, XON, XOFF, 0xFF, a ZModem header of their own),
// written to and read from folders, compared by SHA-256.

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// A file of a test's batch: its name and contents.
struct TestFile {
    std::string name;
    std::string bytes;
};

// `size` bytes: every value 0..255 first, then the awkward sequences, then pseudo-random
// bytes from `seed`, the awkward sequences again every 4 KB.
inline std::string ZModemPayload(size_t size, uint32_t seed = 1)
{
    static const std::string awkward = std::string("\r\0\r\n\n\r\x18\x18\x18\x18\x18\x18\x11\x13\x91\x93\xff\xff\x7f", 19) +
                                       "**\x18" "B00000000000000\r\x8a\x11" "\x18h\x18k";
    std::string bytes;
    bytes.reserve(size + 256 + awkward.size());
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    std::mt19937 random(seed);
    while (bytes.size() < size) {
        bytes += awkward;
        for (int i = 0; i < 4096; ++i)
            bytes += static_cast<char>(random());
    }
    bytes.resize(size);
    return bytes;
}

inline void WriteTestFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string Sha256(const std::string& bytes)
{
    std::string digest;
    CryptoPP::SHA256 hash;
    CryptoPP::StringSource(bytes, true,
                           new CryptoPP::HashFilter(hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest))));
    return digest;
}

