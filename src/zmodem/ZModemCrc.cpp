/*
 * Builds the CRC tables at compile time and applies them: CRC-16 most significant bit first, one
 * lookup per byte; CRC-32 reflected, eight bytes per round through eight tables, with a byte-wise
 * tail.
 */
#include "zmodem/ZModemCrc.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        // The byte enters at the top of the 16-bit register, and the polynomial is folded in
        // whenever bit 15 is set.
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

// Eight tables: the first is the classic byte table; table k gives the effect of a byte
// followed by k zero bytes, so that eight bytes are folded in at once.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrc32Tables()
{
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        tables[0][i] = crc;
    }
    for (size_t k = 1; k < tables.size(); ++k)
        for (size_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();
constexpr std::array<std::array<uint32_t, 256>, 8> kCrc32Tables = MakeCrc32Tables();

} // namespace

uint16_t UpdateCrc16(uint16_t crc, uint8_t b)
{
    // crc << 8 widens to int; the cast keeps the low 16 bits.
    return static_cast<uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ b) & 0xFF]);
}

uint16_t UpdateCrc16(uint16_t crc, std::span<const uint8_t> bytes)
{
    for (const uint8_t b : bytes)
        crc = UpdateCrc16(crc, b);
    return crc;
}

uint32_t UpdateCrc32(uint32_t crc, uint8_t b)
{
    return (crc >> 8) ^ kCrc32Tables[0][(crc ^ b) & 0xFF];
}

uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes)
{
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        // The reflected register meets the first four bytes in little-endian order. p[0] still has
        // seven bytes after it, so it goes through table 7, and p[7] goes through table 0.
        const uint32_t low = crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        crc = kCrc32Tables[7][low & 0xFF] ^ kCrc32Tables[6][(low >> 8) & 0xFF] ^ kCrc32Tables[5][(low >> 16) & 0xFF] ^
              kCrc32Tables[4][low >> 24] ^ kCrc32Tables[3][p[4]] ^ kCrc32Tables[2][p[5]] ^ kCrc32Tables[1][p[6]] ^
              kCrc32Tables[0][p[7]];
    }
    // Fewer than eight bytes remain; for example, 13 bytes take one round of eight and five single
    // steps.
    for (; n > 0; ++p, --n)
        crc = UpdateCrc32(crc, *p);
    return crc;
}
