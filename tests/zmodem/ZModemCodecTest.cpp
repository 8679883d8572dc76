// ZModem framing without a peer: CRC known answers, the escape rules, hex headers as peers
// write them, headers and subpackets through the encoder and back through the decoder with
// awkward bytes in every form, and what the decoder makes of damage: bad CRCs, broken
// escapes, subpackets too long, flow control, runs of CAN.

#include "ZModemScript.h"

#include "zmodem/CZModemDecoder.h"
#include "zmodem/CZModemEncoder.h"
#include "zmodem/ZModemCrc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Records what the decoder finds, one line each.
class RecordingSink : public IZModemFrameSink {
public:
    // Formats the type in decimal and the four data bytes in hex, so expectations compare one text
    // line instead of structs.
    void OnHeader(const ZHeader& h) override
    {
        char line[64];
        std::snprintf(line, sizeof line, "header %d %02x%02x%02x%02x", h.type, h.data[0], h.data[1], h.data[2], h.data[3]);
        seen.push_back(line);
    }
    void OnBadHeader() override { seen.push_back("bad header"); }
    // The end kind is printed as its character value; in the expectations below ZCRCE shows as 'h'
    // and ZCRCW as 'k'.
    void OnSubpacket(std::span<const uint8_t> data, SubpacketEnd end) override
    {
        seen.push_back("data "s + static_cast<char>(end) + " " + std::string(data.begin(), data.end()));
    }
    void OnBadSubpacket() override { seen.push_back("bad data"); }
    void OnCancelRun() override { seen.push_back("cancel"); }

    // Events are kept in arrival order, so the tests also check the order in which the decoder
    // reports them.
    std::vector<std::string> seen;
};

// Expected header text comes from the same sink that formats decoded ones, so the two can never
// differ in format.
std::string HeaderLine(const ZHeader& h)
{
    RecordingSink sink;
    sink.OnHeader(h);
    return sink.seen[0];
}

// Decodes `bytes` in pieces of `piece` bytes (0: whole).
std::vector<std::string> Decode(const std::string& bytes, size_t piece = 0)
{
    RecordingSink sink;
    CZModemDecoder decoder(sink);
    // With piece 0 the step exceeds the size, so the loop makes one Put with all the bytes; 10
    // bytes give a step of 11. With piece 1 every byte is its own Put, which tests state carried
    // across calls. Empty input makes no Put at all.
    const size_t step = piece == 0 ? bytes.size() + 1 : piece;
    for (size_t at = 0; at < bytes.size(); at += step)
        decoder.Put(AsBytes(bytes.substr(at, step)));
    return sink.seen;
}

struct CrcCase {
    std::string input;
    uint16_t crc16;
    uint32_t crc32;
};

// The answers of Python's binascii.crc_hqx (CRC-16/XMODEM) and zlib.crc32.
TEST(ZModemCrc, KnownAnswers)
{
    // The s suffix keeps embedded NUL bytes; without it a std::string built from "\x00" would be
    // empty.
    const CrcCase cases[] = {
        {"", 0x0000, 0x00000000},
        {"123456789", 0x31C3, 0xCBF43926},
        {"\x00"s, 0x0000, 0xD202EF8D},
        {"\xff\xff\xff\xff"s, 0x99CF, 0xFFFFFFFF},
        {"The quick brown fox jumps over the lazy dog", 0xF0C8, 0x414FA339},
    };
    for (const CrcCase& c : cases) {
        EXPECT_EQ(Crc16(AsBytes(c.input)), c.crc16) << testing::PrintToString(c.input);
        EXPECT_EQ(Crc32(AsBytes(c.input)), c.crc32) << testing::PrintToString(c.input);
    }
    // In pieces, as the decoder and encoder continue them.
    const std::string all = "123456789";
    // CRC-16 starts from 0 and needs no finishing step. CRC-32 starts from kCrc32Start and only
    // matches after FinishCrc32. Splitting 9 bytes as 4 plus 5 must give the whole-input answer.
    EXPECT_EQ(UpdateCrc16(UpdateCrc16(0, AsBytes(all.substr(0, 4))), AsBytes(all.substr(4))), 0x31C3);
    EXPECT_EQ(FinishCrc32(UpdateCrc32(UpdateCrc32(kCrc32Start, AsBytes(all.substr(0, 4))), AsBytes(all.substr(4)))), 0xCBF43926u);
}

// Hex headers byte for byte as lrzsz writes and reads them.
TEST(ZModemEncoder, HexHeadersAsPeersWriteThem)
{
    // AppendHexHeader is callable on a const encoder, so hex headers do not depend on the CRC or
    // escape settings.
    const CZModemEncoder encoder;
    const struct {
        ZHeader header;
        std::string bytes;
    } cases[] = {
        {ZHeader::WithFlags(FrameType::ZRINIT, 0x23), "**\x18" "B0100000023be50\r\x8a\x11"},
        {ZHeader::WithPosition(FrameType::ZRQINIT, 0), "**\x18" "B00000000000000\r\x8a\x11"},
        // ZFIN and ZACK leave out the XON.
        {ZHeader::WithPosition(FrameType::ZFIN, 0), "**\x18" "B0800000000022d\r\x8a"},
    };
    // Each header must both encode to the exact bytes and decode back to that same header.
    for (const auto& c : cases) {
        std::string out;
        encoder.AppendHexHeader(out, c.header);
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(Decode(c.bytes), std::vector<std::string>{HeaderLine(c.header)});
    }
}

TEST(ZModemEncoder, EscapesWhatTheLineMightEat)
{
    const struct {
        uint8_t byte;
        bool escapeControls;
        std::string sent;
    } cases[] = {
        {0x18, false, "\x18\x58"},
        {0x0D, false, "\x18\x4d"},
        {0x10, false, "\x18\x50"},
        {0x11, false, "\x18\x51"},
        {0x13, false, "\x18\x53"},
        {0x95, false, "\x18\xd5"},
        {0x91, false, "\x18\xd1"},
        {0x98, false, "\x98"},
        {0x8D, false, "\x8d"},
        {0x00, false, "\x00"s},
        {0x0A, false, "\x0a"},
        {0x7F, false, "\x7f"},
        {0xFF, false, "\xff"},
        {0x98, true, "\x18\xd8"},
        {0x8D, true, "\x18\xcd"},
        {0x00, true, "\x18\x40"},
        {0x01, true, "\x18" "A"},
        {0x0A, true, "\x18\x4a"},
        {0x9F, true, "\x18\xdf"},
        {0x20, true, " "},
        {0x7F, true, "\x7f"},
        {0xA0, true, "\xa0"},
    };
    // A fresh encoder per case keeps one case's ESCCTL setting from reaching the next.
    for (const auto& c : cases) {
        CZModemEncoder encoder;
        encoder.SetEscapeControls(c.escapeControls);
        std::string out;
        encoder.AppendSubpacket(out, std::span<const uint8_t>(&c.byte, 1), SubpacketEnd::ZCRCE);
        // Only the leading bytes are compared because the CRC follows. The next two bytes must be
        // the ZCRCE end, which proves the byte was sent in exactly the expected form.
        EXPECT_EQ(out.substr(0, c.sent.size()), c.sent) << int(c.byte) << (c.escapeControls ? " ESCCTL" : "");
        EXPECT_EQ(out.substr(c.sent.size(), 2), "\x18h") << int(c.byte);
    }
}

const std::vector<std::string>& AwkwardPayloads()
{
    // Built once, on first use. The payloads include empty data, all 256 byte values, line ends
    // mixed with NUL, a long CAN run, flow-control bytes, a whole hex header and end markers
    // disguised as data, and one payload of the largest allowed size.
    static const std::vector<std::string> payloads = [] {
        std::string every;
        for (int b = 0; b < 256; ++b)
            every += static_cast<char>(b);
        return std::vector<std::string>{
            "",
            every,
            "\r\0\r\n\n\r"s,
            std::string(40, '\x18'),
            "\x11\x13\x91\x93\x11"s,
            "**\x18" "B0100000023be50\r\x8a\x11",
            "\x18h\x18i\x18j\x18k\x18l\x18m",
            std::string(zmodem::kMaxSubpacket, '\xff'),
        };
    }();
    return payloads;
}

// The name becomes the suffix of each parameterised test's name.
struct CodecForm {
    const char* name;
    bool crc32;
    bool escapeControls;
};

class ZModemRoundTrip : public testing::TestWithParam<CodecForm> {
protected:
    CZModemEncoder Encoder() const
    {
        CZModemEncoder encoder;
        encoder.SetCrc32(GetParam().crc32);
        encoder.SetEscapeControls(GetParam().escapeControls);
        return encoder;
    }
};

TEST_P(ZModemRoundTrip, Headers)
{
    const CZModemEncoder encoder = Encoder();
    // The positions include bytes that need escaping, plus all zeros and all ones. Each one goes
    // out as a hex and a binary header, and is decoded whole and byte by byte.
    for (const uint32_t position : {0u, 0x18181818u, 0x0D0D1111u, 0xFFFFFFFFu, 0x8D939113u, 0x0000400Au}) {
        for (const FrameType type : {FrameType::ZRPOS, FrameType::ZEOF, FrameType::ZACK, FrameType::ZCAN}) {
            const ZHeader header = ZHeader::WithPosition(type, position);
            std::string hex, binary;
            encoder.AppendHexHeader(hex, header);
            encoder.AppendBinaryHeader(binary, header);
            for (const size_t piece : {size_t(0), size_t(1)}) {
                EXPECT_EQ(Decode(hex, piece), std::vector<std::string>{HeaderLine(header)}) << position;
                EXPECT_EQ(Decode(binary, piece), std::vector<std::string>{HeaderLine(header)}) << position;
            }
            // Position must read back what WithPosition stored, for every type.
            EXPECT_EQ(header.Position(), position);
        }
    }
}

// Each payload as a ZDATA header's subpacket with each end; after a ZCRCG or ZCRCQ the next
// subpacket follows at once, after a ZCRCE or ZCRCW a header.
TEST_P(ZModemRoundTrip, Subpackets)
{
    const CZModemEncoder encoder = Encoder();
    const ZHeader data = ZHeader::WithPosition(FrameType::ZDATA, 7);
    const ZHeader end = ZHeader::WithPosition(FrameType::ZEOF, 7);
    for (const std::string& payload : AwkwardPayloads()) {
        for (const SubpacketEnd how : {SubpacketEnd::ZCRCE, SubpacketEnd::ZCRCG, SubpacketEnd::ZCRCQ, SubpacketEnd::ZCRCW}) {
            std::string subpacket;
            encoder.AppendSubpacket(subpacket, AsBytes(payload), how);
            if (GetParam().escapeControls) {
                // With ESCCTL set, no control byte may appear raw anywhere in the encoded
                // subpacket.
                EXPECT_FALSE(HasRawControl(subpacket)) << payload.size() << " bytes, end " << static_cast<char>(how);
            }
            std::string bytes;
            encoder.AppendBinaryHeader(bytes, data);
            bytes += subpacket;
            const bool continues = RuleFor(how).frameContinues;
            // While the frame continues, the decoder still expects data, so a "tail" subpacket
            // ending in ZCRCE must come before the ZEOF header.
            if (continues)
                encoder.AppendSubpacket(bytes, AsBytes("tail"s), SubpacketEnd::ZCRCE);
            encoder.AppendHexHeader(bytes, end);
            std::vector<std::string> expected = {HeaderLine(data), "data "s + static_cast<char>(how) + " " + payload};
            if (continues)
                expected.push_back("data h tail");
            expected.push_back(HeaderLine(end));
            EXPECT_EQ(Decode(bytes), expected) << payload.size() << " bytes, end " << static_cast<char>(how);
            EXPECT_EQ(Decode(bytes, 1), expected) << payload.size() << " bytes, end " << static_cast<char>(how);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ZModemRoundTrip,
                         testing::Values(CodecForm{"Crc16", false, false}, CodecForm{"Crc32", true, false},
                                         CodecForm{"Crc16EscapedControls", false, true},
                                         CodecForm{"Crc32EscapedControls", true, true}),
                         [](const testing::TestParamInfo<CodecForm>& info) { return info.param.name; });

// A ZDATA header (CRC-32) with `body` as its subpacket's bytes on the wire, then ZEOF.
std::string DataFrame(const std::string& wire)
{
    // The wire bytes go in unencoded, between a ZDATA header at 0 and a ZEOF header at 3, so
    // callers can put damaged or hand-made bytes there. The trailing header shows whether the
    // decoder finds its way back.
    CZModemEncoder encoder;
    std::string bytes;
    encoder.AppendBinaryHeader(bytes, ZHeader::WithPosition(FrameType::ZDATA, 0));
    bytes += wire;
    encoder.AppendHexHeader(bytes, ZHeader::WithPosition(FrameType::ZEOF, 3));
    return bytes;
}

std::string Subpacket(const std::string& payload, SubpacketEnd end = SubpacketEnd::ZCRCE)
{
    CZModemEncoder encoder;
    std::string bytes;
    encoder.AppendSubpacket(bytes, AsBytes(payload), end);
    return bytes;
}

// Flips the bits in mask at one offset; the default changes only the lowest bit.
std::string Damaged(std::string bytes, size_t at, uint8_t mask = 0x01)
{
    bytes[at] = static_cast<char>(bytes[at] ^ mask);
    return bytes;
}

struct DamageCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> seen;
};

TEST(ZModemDecoder, DamageAndLineNoise)
{
    const std::string zeof = HeaderLine(ZHeader::WithPosition(FrameType::ZEOF, 3));
    const std::string zdata = HeaderLine(ZHeader::WithPosition(FrameType::ZDATA, 0));
    std::string hexRpos;
    CZModemEncoder().AppendHexHeader(hexRpos, ZHeader::WithPosition(FrameType::ZRPOS, 0x1234));
    const std::string rpos = HeaderLine(ZHeader::WithPosition(FrameType::ZRPOS, 0x1234));
    // tooLong.substr(1) is exactly kMaxSubpacket bytes, which must pass, while tooLong itself is
    // one byte over.
    const std::string tooLong(zmodem::kMaxSubpacket + 1, 'x');
    // A damaged hex header is followed by an intact copy, so the decoder must report the damage
    // and then still find the good header. A bad binary header yields no data line, since no good
    // header announced the subpacket. After a bad subpacket, the good "c" one that follows is not
    // reported either. Each frame ends at the ZEOF, and a CAN run inside data is reported, with
    // decoding carrying on.
    const DamageCase cases[] = {
        {"hex header with a bad CRC is dropped", Damaged(hexRpos, 16) + hexRpos, {"bad header", rpos}},
        {"hex header with a non-digit is dropped", Damaged(hexRpos, 8, 0x40) + hexRpos, {"bad header", rpos}},
        {"binary header with a bad CRC is dropped", Damaged(DataFrame(Subpacket("abc")), 4), {"bad header", zeof}},
        {"no header without a ZPAD before it", hexRpos.substr(2) + hexRpos, {rpos}},
        {"noise before a header", "login: \x18" "B\x18q**\x18" + hexRpos.substr(3), {rpos}},
        {"subpacket with a bad CRC", DataFrame(Damaged(Subpacket("abc"), 1)), {zdata, "bad data", zeof}},
        {"subpacket with a bad CRC byte", DataFrame(Damaged(Subpacket("abc"), 6)), {zdata, "bad data", zeof}},
        {"subpacket with a broken escape", DataFrame("ab\x18\x02" + Subpacket("c")), {zdata, "bad data", zeof}},
        {"subpacket of the largest size", DataFrame(Subpacket(tooLong.substr(1))),
         {zdata, "data h " + tooLong.substr(1), zeof}},
        {"subpacket one byte too long", DataFrame(Subpacket(tooLong)), {zdata, "bad data", zeof}},
        {"XON and XOFF in a subpacket are dropped", DataFrame(Subpacket("abc").insert(1, "\x11\x93")), {zdata, "data h abc", zeof}},
        {"ZDLE l and m are 0x7F and 0xFF", DataFrame(Subpacket("\x7f\xff").replace(0, 2, "\x18l\x18m")),
         {zdata, "data h \x7f\xff", zeof}},
        {"five CAN cancel", "\x18\x18\x18\x18\x18", {"cancel"}},
        {"four CAN do not", "\x18\x18\x18\x18" "a", {}},
        {"CAN run inside a subpacket cancels it", DataFrame("abc\x18\x18\x18\x18\x18"), {zdata, "cancel", zeof}},
        {"subpacket end outside a subpacket is noise", "\x18k\x18h" + hexRpos, {rpos}},
    };
    // Each case must give the same result whole and byte by byte, so no check depends on how the
    // bytes were split.
    for (const DamageCase& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.seen) << c.name;
        EXPECT_EQ(Decode(c.bytes, 1), c.seen) << c.name << ", byte by byte";
    }
}

// A hex header announcing a subpacket: its CR and LF are not data.
TEST(ZModemDecoder, HexHeaderLineEndBeforeASubpacket)
{
    std::string bytes;
    // A hex header ends in CR, LF and XON, and the subpacket after it begins with an LF of its
    // own. The decoder must take the header's line end as framing and keep the subpacket's LF as
    // data.
    CZModemEncoder().AppendHexHeader(bytes, ZHeader::WithPosition(FrameType::ZDATA, 0));
    ASSERT_EQ(bytes.substr(bytes.size() - 3), "\r\x8a\x11");
    CZModemEncoder sixteen;
    // A CRC-16 subpacket after a hex header must be accepted; its ZCRCW end shows as 'k'.
    sixteen.SetCrc32(false);
    sixteen.AppendSubpacket(bytes, AsBytes("\nx"s), SubpacketEnd::ZCRCW);
    EXPECT_EQ(Decode(bytes), (std::vector<std::string>{HeaderLine(ZHeader::WithPosition(FrameType::ZDATA, 0)), "data k \nx"}));
}

} // namespace
