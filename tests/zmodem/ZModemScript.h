/*
 * Builds ZModem bytes for a hand-written peer and turns the bytes a transfer sent into readable
 * lines for comparison. Hex, Binary and Sub each make their own CZModemEncoder, so a CRC setting
 * does not carry from one call to the next. DecodedFrames is the sink a CZModemDecoder calls,
 * adding one line for each header, subpacket, bad frame or cancel run and gathering subpacket
 * bytes in order. Decode and Frames run one decoder over a whole string.
 */
#pragma once
// One side of a ZModem exchange written by hand, and what the transfer under test sent back,
// read into lines such as "ZRPOS 1024", "ZRINIT 63 buffer 0", "ZFILE 00 04", "data j 1024"
// and "cancel" (a run of CAN).

#include "zmodem/CZModemDecoder.h"
#include "zmodem/CZModemEncoder.h"

#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// Views the string's bytes without copying, so the span is good only while the string lives
// unchanged.
inline std::span<const uint8_t> AsBytes(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Whether a control character other than ZDLE itself goes as it stands.
inline bool HasRawControl(const std::string& wire)
{
    for (const char c : wire)
        if ((static_cast<unsigned char>(c) & 0x60) == 0 && static_cast<uint8_t>(c) != zmodem::kZdle)
            return true;
    return false;
}

inline ZHeader At(FrameType type, uint32_t position)
{
    return ZHeader::WithPosition(type, position);
}

inline std::string Hex(const ZHeader& header)
{
    std::string out;
    CZModemEncoder().AppendHexHeader(out, header);
    return out;
}

inline std::string Binary(const ZHeader& header, bool crc32 = true)
{
    CZModemEncoder encoder;
    encoder.SetCrc32(crc32);
    std::string out;
    encoder.AppendBinaryHeader(out, header);
    return out;
}

inline std::string Sub(const std::string& data, SubpacketEnd end, bool crc32 = true)
{
    CZModemEncoder encoder;
    encoder.SetCrc32(crc32);
    std::string out;
    encoder.AppendSubpacket(out, AsBytes(data), end);
    return out;
}

inline std::string FrameName(uint8_t type)
{
    static const std::array<const char*, kFrameTypeCount> names = {
        "ZRQINIT", "ZRINIT", "ZSINIT", "ZACK", "ZFILE", "ZSKIP", "ZNAK", "ZABORT", "ZFIN", "ZRPOS",
        "ZDATA", "ZEOF", "ZFERR", "ZCRC", "ZCHALLENGE", "ZCOMPL", "ZCAN", "ZFREECNT", "ZCOMMAND"};
    // Types past the table print by number, so type 25 reads "type 25".
    return type < names.size() ? names[type] : "type " + std::to_string(type);
}

struct DecodedFrames : IZModemFrameSink {
    std::vector<std::string> frames;
    std::string data;   // every subpacket's bytes, in order
    bool crc32 = false;

    void OnHeader(const ZHeader& h) override
    {
        char line[64];
        // The buffer size is read low byte first from data[0] and data[1], so 0x00, 0x10 gives
        // 4096.
        if (h.Is(FrameType::ZRINIT))
            std::snprintf(line, sizeof line, "ZRINIT %02x buffer %d", h.Flag(0), h.data[0] | h.data[1] << 8);
        else if (h.Is(FrameType::ZFILE) || h.Is(FrameType::ZSINIT))
            std::snprintf(line, sizeof line, "%s %02x %02x", FrameName(h.type).c_str(), h.Flag(0), h.Flag(1));
        else
            std::snprintf(line, sizeof line, "%s %u", FrameName(h.type).c_str(), h.Position());
        frames.emplace_back(line);
    }
    void OnBadHeader() override { frames.emplace_back("bad header"); }
    void OnSubpacket(std::span<const uint8_t> bytes, SubpacketEnd end) override
    {
        // The end marker's value is printed as a character, giving lines such as "data j 1024".
        frames.push_back(std::string("data ") + static_cast<char>(end) + " " + std::to_string(bytes.size()));
        data.append(bytes.begin(), bytes.end());
    }
    void OnBadSubpacket() override { frames.emplace_back("bad data"); }
    void OnCancelRun() override { frames.emplace_back("cancel"); }
};

inline DecodedFrames Decode(const std::string& wire)
{
    DecodedFrames decoded;
    // Each call makes a fresh decoder, so nothing carries over from one wire string to the next.
    CZModemDecoder decoder(decoded);
    decoder.Put(AsBytes(wire));
    return decoded;
}

inline std::vector<std::string> Frames(const std::string& wire)
{
    return Decode(wire).frames;
}
