#pragma once
// Writes ZModem frames: hex headers, binary headers with a 16- or 32-bit CRC, and data
// subpackets, with every byte that must not cross the line as it stands sent as ZDLE and the
// byte XOR 0x40. The bytes escaped always are ZDLE, DLE, XON, XOFF, NAK and CR and their
// 8-bit forms (CR only as 0x0D); when the other side asks for it (ESCCTL), every control
// character (0x00-0x1F, 0x80-0x9F) is escaped as well.
//
// Threads: one owner; appending allocates only when `out` has to grow.

#include "zmodem/ZModemFrames.h"

#include <array>
#include <span>
#include <string>

class CZModemEncoder {
public:
    CZModemEncoder();

    void SetEscapeControls(bool on);
    bool EscapeControls() const { return m_escapeControls; }
    // Binary headers and subpackets with CRC-32 (else CRC-16).
    void SetCrc32(bool on) { m_crc32 = on; }
    bool Crc32() const { return m_crc32; }

    // "**", ZDLE, "B", type and data as lower-case hex digit pairs, the CRC-16 as two more,
    // CR, LF with its high bit set, and XON for most types.
    void AppendHexHeader(std::string& out, const ZHeader& header) const;
    // "*", ZDLE, "A" or "C", then type, data and CRC escaped.
    void AppendBinaryHeader(std::string& out, const ZHeader& header) const;
    // The escaped data, ZDLE and the end letter, then the escaped CRC over data and end.
    void AppendSubpacket(std::string& out, std::span<const uint8_t> data, SubpacketEnd end) const;

private:
    void AppendEscaped(std::string& out, std::span<const uint8_t> bytes) const;
    void AppendEscaped(std::string& out, uint8_t b) const;
    // The CRC of `bytes` then `last`, in its order on the wire, escaped.
    void AppendCrc(std::string& out, std::span<const uint8_t> bytes, uint8_t last) const;

    bool m_escapeControls = false;
    bool m_crc32 = true;
    std::array<bool, 256> m_escaped{};
};
