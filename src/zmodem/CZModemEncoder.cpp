/*
 * Builds ZModem frames into a string the caller owns. A 256-entry table, m_escaped, decides for
 * each byte value whether AppendEscaped writes it as it is or as ZDLE and the byte XOR 0x40;
 * SetEscapeControls rebuilds that table. Hex headers spell each byte as two digits and so bypass
 * the table, while binary headers and subpackets send type, data and CRC through AppendEscaped,
 * and AppendCrc picks 16 or 32 bits from m_crc32. SetCrc32 and SetEscapeControls act only on
 * frames appended after them.
 */
#include "zmodem/CZModemEncoder.h"

#include "zmodem/ZModemCrc.h"

namespace {

constexpr std::array<uint8_t, 10> kAlwaysEscaped = {0x0D, 0x10, 0x11, 0x13, 0x15, 0x18, 0x90, 0x91, 0x93, 0x95};
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLfHigh = 0x8A;

bool IsControl(unsigned b)
{
    // Bits 5 and 6 both clear means 0x00-0x1F or 0x80-0x9F: 0x8D & 0x60 is 0, so true; 0x20 & 0x60
    // is 0x20, so false.
    return (b & 0x60) == 0;
}

void AppendHexByte(std::string& out, uint8_t b)
{
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
}

} // namespace

CZModemEncoder::CZModemEncoder()
{
    // The in-class initializer leaves the table all false, so this call is what marks the fixed
    // set from the start.
    SetEscapeControls(false);
}

void CZModemEncoder::SetEscapeControls(bool on)
{
    m_escapeControls = on;
    for (unsigned b = 0; b < m_escaped.size(); ++b)
        m_escaped[b] = on && IsControl(b);
    // The fixed set is written after the control loop, so turning control escaping off never
    // unmarks these bytes.
    for (const uint8_t b : kAlwaysEscaped)
        m_escaped[b] = true;
}

void CZModemEncoder::AppendHexHeader(std::string& out, const ZHeader& header) const
{
    out += static_cast<char>(zmodem::kZpad);
    out += static_cast<char>(zmodem::kZpad);
    out += static_cast<char>(zmodem::kZdle);
    out += static_cast<char>(zmodem::kHex);
    AppendHexByte(out, header.type);
    for (const uint8_t b : header.data)
        AppendHexByte(out, b);
    // CRC-16 from 0 over the type then the four data bytes, sent high byte first as hex digits.
    const uint16_t crc = UpdateCrc16(UpdateCrc16(0, header.type), header.data);
    AppendHexByte(out, static_cast<uint8_t>(crc >> 8));
    AppendHexByte(out, static_cast<uint8_t>(crc));
    // The decoder skips two line-end bytes after a hex header, matching this CR and high-bit LF.
    out += static_cast<char>(kCr);
    out += static_cast<char>(kLfHigh);
    // An unrecognized type always gets the XON; a known one only when HexHeaderEndsWithXon says
    // so.
    if (!header.Known() || HexHeaderEndsWithXon(header.Type()))
        out += static_cast<char>(zmodem::kXon);
}

void CZModemEncoder::AppendBinaryHeader(std::string& out, const ZHeader& header) const
{
    out += static_cast<char>(zmodem::kZpad);
    out += static_cast<char>(zmodem::kZdle);
    out += static_cast<char>(m_crc32 ? zmodem::kBinary32 : zmodem::kBinary16);
    AppendEscaped(out, header.type);
    AppendEscaped(out, header.data);
    // The header's CRC runs over the type and the data; the data's last byte plays `last`.
    const uint8_t bytes[] = {header.type, header.data[0], header.data[1], header.data[2]};
    AppendCrc(out, bytes, header.data[3]);
}

void CZModemEncoder::AppendSubpacket(std::string& out, std::span<const uint8_t> data, SubpacketEnd end) const
{
    AppendEscaped(out, data);
    const auto letter = static_cast<uint8_t>(end);
    out += static_cast<char>(zmodem::kZdle);
    // The letter follows ZDLE unescaped, so the decoder reads the pair as the subpacket's end
    // rather than data.
    out += static_cast<char>(letter);
    AppendCrc(out, data, letter);
}

void CZModemEncoder::AppendEscaped(std::string& out, std::span<const uint8_t> bytes) const
{
    // Runs of bytes that go as they are are copied whole.
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!m_escaped[bytes[i]])
            continue;
        // For bytes A, X, B with only X marked: A is copied, then ZDLE and X^0x40, and B goes out
        // in the final append.
        out.append(reinterpret_cast<const char*>(bytes.data() + start), i - start);
        out += static_cast<char>(zmodem::kZdle);
        out += static_cast<char>(bytes[i] ^ 0x40);
        start = i + 1;
    }
    out.append(reinterpret_cast<const char*>(bytes.data() + start), bytes.size() - start);
}

void CZModemEncoder::AppendEscaped(std::string& out, uint8_t b) const
{
    AppendEscaped(out, std::span<const uint8_t>(&b, 1));
}

void CZModemEncoder::AppendCrc(std::string& out, std::span<const uint8_t> bytes, uint8_t last) const
{
    if (m_crc32) {
        const uint32_t crc = FinishCrc32(UpdateCrc32(UpdateCrc32(kCrc32Start, bytes), last));
        // CRC-32 goes low byte first and CRC-16 high byte first, each byte escaped on its own.
        for (int i = 0; i < 4; ++i)
            AppendEscaped(out, static_cast<uint8_t>(crc >> (8 * i)));
    } else {
        const uint16_t crc = UpdateCrc16(UpdateCrc16(0, bytes), last);
        AppendEscaped(out, static_cast<uint8_t>(crc >> 8));
        AppendEscaped(out, static_cast<uint8_t>(crc));
    }
}
