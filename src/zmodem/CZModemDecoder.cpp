#include "zmodem/CZModemDecoder.h"

#include "zmodem/ZModemCrc.h"

#include <algorithm>
#include <cstring>

namespace {

// A hex header is 14 digits: type, four data bytes and the CRC-16.
constexpr size_t kHexDigits = 14;
constexpr size_t kHeaderBytes = 5;

// Bytes that break a run of plain subpacket data: ZDLE and flow control.
constexpr std::array<bool, 256> MakeSpecial()
{
    std::array<bool, 256> special{};
    for (const uint8_t b : {zmodem::kZdle, zmodem::kXon, zmodem::kXoff, uint8_t(zmodem::kXon | 0x80), uint8_t(zmodem::kXoff | 0x80)})
        special[b] = true;
    return special;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

bool IsFlowControl(uint8_t b)
{
    return b != zmodem::kZdle && kSpecial[b];
}

// The byte after ZDLE that stands for a data byte: that byte with bit 6 flipped.
bool IsEscapedData(uint8_t b)
{
    return (b & 0x60) == 0x40;
}

uint8_t Unescaped(uint8_t b)
{
    return static_cast<uint8_t>(b ^ 0x40);
}

bool IsLineEnd(uint8_t b)
{
    return (b & 0x7F) == '\r' || (b & 0x7F) == '\n';
}

int HexValue(uint8_t b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    return -1;
}

ZHeader HeaderFrom(const std::array<uint8_t, 9>& bytes)
{
    ZHeader header;
    header.type = bytes[0];
    std::copy_n(bytes.begin() + 1, header.data.size(), header.data.begin());
    return header;
}

uint32_t LittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t BigEndian16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

} // namespace

size_t CZModemDecoder::Put(std::span<const uint8_t> bytes)
{
    m_stopped = false;
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        if (m_frame == Frame::Subpacket && !m_afterZdle && m_trailer == 0) {
            i += CopyDataRun(p + i, n - i);
            if (i == n)
                break;
        }
        Step(p[i++]);
        if (m_stopped)
            break;
    }
    return i;
}

void CZModemDecoder::Discard()
{
    m_frame = Frame::Idle;
    m_length = 0;
}

// Subpacket data up to the next byte that needs more than a copy: plain bytes, and ZDLE with
// an escaped data byte after it, go straight into the buffer. It stops before a flow-control
// byte, a ZDLE whose next byte is not here yet or does not stand for a data byte (a
// subpacket end, an escaped DEL, a CAN), and where the buffer is full, so that the next
// byte finds the subpacket too long.
size_t CZModemDecoder::CopyDataRun(const uint8_t* bytes, size_t n)
{
    uint8_t* out = m_data.data() + m_length;
    uint8_t* const full = m_data.data() + m_data.size();
    size_t i = 0;
    while (i < n && out < full) {
        const uint8_t b = bytes[i];
        if (!kSpecial[b]) {
            *out++ = b;
            ++i;
        } else if (b == zmodem::kZdle && i + 1 < n && IsEscapedData(bytes[i + 1])) {
            *out++ = Unescaped(bytes[i + 1]);
            i += 2;
        } else {
            break;
        }
    }
    m_length = static_cast<size_t>(out - m_data.data());
    if (i > 0)
        m_canRun = 0;
    return i;
}

void CZModemDecoder::Step(uint8_t b)
{
    if (IsFlowControl(b))
        return;
    if (b == zmodem::kCan && ++m_canRun >= zmodem::kCancelRun) {
        m_canRun = 0;
        m_afterZdle = false;
        Discard();
        m_sink.OnCancelRun();
        return;
    }
    if (b != zmodem::kCan)
        m_canRun = 0;
    if (m_afterZdle) {
        m_afterZdle = false;
        Escaped(b);
    } else if (b == zmodem::kZdle) {
        m_afterZdle = true;
    } else {
        Raw(b);
    }
}

void CZModemDecoder::Raw(uint8_t b)
{
    switch (m_frame) {
    case Frame::Idle:
        m_padSeen = b == zmodem::kZpad;
        return;
    case Frame::HexHeader:
        HexDigit(b);
        return;
    case Frame::Subpacket:
        if (m_trailer > 0 && IsLineEnd(b)) {
            --m_trailer;
            return;
        }
        m_trailer = 0;
        break;
    case Frame::BinaryHeader:
    case Frame::SubpacketCrc:
        break;
    }
    Data(b);
}

// The byte after a ZDLE. A CAN keeps the ZDLE waiting: ZDLE is CAN, and a run of them is a
// cancel, counted in Step, never an error in the frame it interrupts.
void CZModemDecoder::Escaped(uint8_t b)
{
    if (b == zmodem::kCan) {
        m_afterZdle = true;
        return;
    }
    switch (m_frame) {
    case Frame::Idle:
        if (m_padSeen && (b == zmodem::kBinary16 || b == zmodem::kHex || b == zmodem::kBinary32))
            StartHeader(b);
        m_padSeen = false;
        return;
    case Frame::HexHeader:
        BadHeader();
        return;
    case Frame::Subpacket:
        m_trailer = 0;
        if (IsSubpacketEnd(b)) {
            m_end = static_cast<SubpacketEnd>(b);
            m_frame = Frame::SubpacketCrc;
            m_crcLength = 0;
            return;
        }
        break;
    case Frame::BinaryHeader:
    case Frame::SubpacketCrc:
        break;
    }
    if (IsEscapedData(b))
        Data(Unescaped(b));
    else if (b == zmodem::kRub0)
        Data(0x7F);
    else if (b == zmodem::kRub1)
        Data(0xFF);
    else
        BadFrame();
}

void CZModemDecoder::Data(uint8_t b)
{
    switch (m_frame) {
    case Frame::BinaryHeader:
        m_header[m_headerLength++] = b;
        if (m_headerLength == m_headerNeeded)
            FinishBinaryHeader();
        return;
    case Frame::Subpacket:
        if (m_length == m_data.size()) {
            BadSubpacket();
            return;
        }
        m_data[m_length++] = b;
        return;
    case Frame::SubpacketCrc:
        m_crc[m_crcLength++] = b;
        if (m_crcLength == (m_crc32 ? 4u : 2u))
            FinishSubpacket();
        return;
    case Frame::Idle:
    case Frame::HexHeader:
        return;
    }
}

void CZModemDecoder::StartHeader(uint8_t form)
{
    m_frame = form == zmodem::kHex ? Frame::HexHeader : Frame::BinaryHeader;
    m_crc32 = form == zmodem::kBinary32;
    m_headerLength = 0;
    m_headerNeeded = kHeaderBytes + (m_crc32 ? 4 : 2);
}

void CZModemDecoder::HexDigit(uint8_t b)
{
    const int value = HexValue(b);
    if (value < 0) {
        BadHeader();
        return;
    }
    uint8_t& byte = m_header[m_headerLength / 2];
    byte = m_headerLength % 2 == 0 ? static_cast<uint8_t>(value << 4) : static_cast<uint8_t>(byte | value);
    if (++m_headerLength == kHexDigits)
        FinishHexHeader();
}

void CZModemDecoder::FinishHexHeader()
{
    const uint16_t crc = UpdateCrc16(0, std::span<const uint8_t>(m_header.data(), kHeaderBytes));
    if (crc != BigEndian16(m_header.data() + kHeaderBytes)) {
        BadHeader();
        return;
    }
    Dispatch(HeaderFrom(m_header), false, true);
}

void CZModemDecoder::FinishBinaryHeader()
{
    const std::span<const uint8_t> covered(m_header.data(), kHeaderBytes);
    const uint8_t* sent = m_header.data() + kHeaderBytes;
    const bool good = m_crc32 ? Crc32(covered) == LittleEndian32(sent) : Crc16(covered) == BigEndian16(sent);
    if (!good) {
        BadHeader();
        return;
    }
    Dispatch(HeaderFrom(m_header), m_crc32, false);
}

// Subpackets after a header use its CRC form: 32 bits after a "C" header, else 16.
void CZModemDecoder::Dispatch(const ZHeader& header, bool crc32, bool hex)
{
    m_frame = CarriesSubpackets(header) ? Frame::Subpacket : Frame::Idle;
    m_crc32 = crc32;
    m_length = 0;
    m_trailer = hex ? 2 : 0;
    m_sink.OnHeader(header);
}

void CZModemDecoder::FinishSubpacket()
{
    const SubpacketEnd end = m_end;
    const size_t length = m_length;
    if (!SubpacketCrcMatches()) {
        BadSubpacket();
        return;
    }
    m_length = 0;
    m_frame = RuleFor(end).frameContinues ? Frame::Subpacket : Frame::Idle;
    m_sink.OnSubpacket(std::span<const uint8_t>(m_data.data(), length), end);
}

bool CZModemDecoder::SubpacketCrcMatches() const
{
    const std::span<const uint8_t> data(m_data.data(), m_length);
    const auto letter = static_cast<uint8_t>(m_end);
    if (m_crc32)
        return FinishCrc32(UpdateCrc32(UpdateCrc32(kCrc32Start, data), letter)) == LittleEndian32(m_crc.data());
    return UpdateCrc16(UpdateCrc16(0, data), letter) == BigEndian16(m_crc.data());
}

void CZModemDecoder::BadFrame()
{
    if (m_frame == Frame::BinaryHeader)
        BadHeader();
    else
        BadSubpacket();
}

void CZModemDecoder::BadHeader()
{
    m_frame = Frame::Idle;
    m_sink.OnBadHeader();
}

void CZModemDecoder::BadSubpacket()
{
    Discard();
    m_sink.OnBadSubpacket();
}
