#pragma once
// The two checksums of ZModem frames, table-driven: CRC-16/XMODEM (polynomial 0x1021, initial
// 0, sent high byte first) for hex headers and 16-bit frames, and the common reflected CRC-32
// (initial all ones, final complement, sent least significant byte first) for 32-bit frames.
//
// Threads: pure functions over constant tables.

#include <cstddef>
#include <cstdint>
#include <span>

// Continues a CRC-16/XMODEM over `bytes`; start from 0.
uint16_t UpdateCrc16(uint16_t crc, std::span<const uint8_t> bytes);
uint16_t UpdateCrc16(uint16_t crc, uint8_t b);

// The CRC-32 register before the final complement: start from kCrc32Start, continue over
// pieces, and complement once at the end (FinishCrc32).
inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;
uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes);
uint32_t UpdateCrc32(uint32_t crc, uint8_t b);
inline uint32_t FinishCrc32(uint32_t crc) { return ~crc; }

// Both over one piece.
inline uint16_t Crc16(std::span<const uint8_t> bytes) { return UpdateCrc16(0, bytes); }
inline uint32_t Crc32(std::span<const uint8_t> bytes) { return FinishCrc32(UpdateCrc32(kCrc32Start, bytes)); }
