#include "zmodem/ZModemCrc.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

constexpr std::array<uint32_t, 256> MakeCrc32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();
constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();

} // namespace

uint16_t UpdateCrc16(uint16_t crc, uint8_t b)
{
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
    return (crc >> 8) ^ kCrc32Table[(crc ^ b) & 0xFF];
}

uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes)
{
    for (const uint8_t b : bytes)
        crc = UpdateCrc32(crc, b);
    return crc;
}
