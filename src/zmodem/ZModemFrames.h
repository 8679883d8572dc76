#pragma once
// The ZModem protocol's vocabulary: frame types, the header with its four data bytes, the
// ends of data subpackets, the capability flags and the bytes that frame it all. What each
// frame type and subpacket end implies is kept in tables here, so that the decoder, the
// receiver and the sender read one source.
//
// Threads: constants and plain values only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Frame types by their number on the wire. Count is the number of types, not a type.
enum class FrameType : uint8_t {
    ZRQINIT, ZRINIT, ZSINIT, ZACK, ZFILE, ZSKIP, ZNAK, ZABORT, ZFIN, ZRPOS, ZDATA, ZEOF, ZFERR,
    ZCRC, ZCHALLENGE, ZCOMPL, ZCAN, ZFREECNT, ZCOMMAND, Count
};
inline constexpr size_t kFrameTypeCount = static_cast<size_t>(FrameType::Count);

// How a data subpacket ends: ZDLE and one of these letters, then the CRC.
enum class SubpacketEnd : uint8_t { ZCRCE = 'h', ZCRCG = 'i', ZCRCQ = 'j', ZCRCW = 'k' };

namespace zmodem {

inline constexpr uint8_t kZpad = '*';
inline constexpr uint8_t kZdle = 0x18;   // also CAN
inline constexpr uint8_t kCan = 0x18;
inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;
// After ZDLE: the header forms, and the escapes of 0x7F and 0xFF.
inline constexpr uint8_t kBinary16 = 'A';
inline constexpr uint8_t kHex = 'B';
inline constexpr uint8_t kBinary32 = 'C';
inline constexpr uint8_t kRub0 = 'l';
inline constexpr uint8_t kRub1 = 'm';

// ZRINIT flags (ZF0).
inline constexpr uint8_t kCanFullDuplex = 0x01;
inline constexpr uint8_t kCanOverlapIo = 0x02;
inline constexpr uint8_t kCanCrc32 = 0x20;
inline constexpr uint8_t kEscapeControls = 0x40;
// ZSINIT flags (ZF0): the sender wants control characters escaped.
inline constexpr uint8_t kSenderEscapeControls = 0x40;
// ZFILE management option (ZF1): replace an existing file.
inline constexpr uint8_t kReplaceExisting = 4;

// A run of this many CAN bytes cancels a transfer.
inline constexpr int kCancelRun = 5;
// Cancels the other side: eight CAN, then ten backspaces to wipe them from a shell's line.
inline constexpr std::string_view kAbortString = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b\b\b";
inline constexpr std::string_view kEndOfSession = "OO";
// What may still come once a transfer has ended, each byte possibly left out: the rest of the
// line of the hex header that ended it; that and "OO" after the sender's ZFIN; the rest of an
// abort string after the five CAN that count.
inline constexpr std::string_view kAfterHexHeader = "\r\x8a\n\x11";
inline constexpr std::string_view kAfterFinish = "\r\x8a\n\x11OO";
inline constexpr std::string_view kAfterCancelRun = "\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b\b\b";

// The longest data subpacket taken or sent (8 KB blocks; the classic limit is 1 KB).
inline constexpr size_t kMaxSubpacket = 8192;
// The sender's blocks when it waits for each acknowledgement, and after any error.
inline constexpr size_t kBlockSize = 1024;

} // namespace zmodem

// A frame header: its type and four data bytes, which hold either a file position (least
// significant byte first) or the flags ZF3, ZF2, ZF1, ZF0 in that order.
struct ZHeader {
    uint8_t type = 0;
    std::array<uint8_t, 4> data{};

    static ZHeader WithPosition(FrameType type, uint32_t position);
    static ZHeader WithFlags(FrameType type, uint8_t zf0, uint8_t zf1 = 0);

    uint32_t Position() const;
    // ZF0 .. ZF3.
    uint8_t Flag(int n) const { return data[3 - n]; }
    bool Is(FrameType t) const { return type == static_cast<uint8_t>(t); }
    // A type this program knows (a peer may send others).
    bool Known() const { return type < kFrameTypeCount; }
    FrameType Type() const { return static_cast<FrameType>(type); }

    bool operator==(const ZHeader&) const = default;
};

// Whether data subpackets follow a header of this type (an unknown type has none).
bool CarriesSubpackets(const ZHeader& header);
// Whether a hex header of this type ends with XON (ZACK and ZFIN do not, so that no stray XON
// reaches the other side's shell once it has stopped reading).
bool HexHeaderEndsWithXon(FrameType type);

// What a subpacket end asks of the receiver.
struct SubpacketEndRule {
    bool frameContinues;   // another subpacket follows; else a header does
    bool acknowledge;      // the receiver answers with ZACK and its position
};
SubpacketEndRule RuleFor(SubpacketEnd end);
bool IsSubpacketEnd(uint8_t letter);
