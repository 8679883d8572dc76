#include "zmodem/ZModemFrames.h"

#include "platform/EnumTable.h"

namespace {

struct FrameRule {
    bool carriesSubpackets;
    bool hexEndsWithXon;
};

constexpr std::array<FrameRule, kFrameTypeCount> kFrameRules = IndexedTable<kFrameTypeCount, FrameType, FrameRule>({
    {FrameType::ZRQINIT, {false, true}},
    {FrameType::ZRINIT, {false, true}},
    {FrameType::ZSINIT, {true, true}},
    {FrameType::ZACK, {false, false}},
    {FrameType::ZFILE, {true, true}},
    {FrameType::ZSKIP, {false, true}},
    {FrameType::ZNAK, {false, true}},
    {FrameType::ZABORT, {false, true}},
    {FrameType::ZFIN, {false, false}},
    {FrameType::ZRPOS, {false, true}},
    {FrameType::ZDATA, {true, true}},
    {FrameType::ZEOF, {false, true}},
    {FrameType::ZFERR, {false, true}},
    {FrameType::ZCRC, {false, true}},
    {FrameType::ZCHALLENGE, {false, true}},
    {FrameType::ZCOMPL, {false, true}},
    {FrameType::ZCAN, {false, true}},
    {FrameType::ZFREECNT, {false, true}},
    {FrameType::ZCOMMAND, {true, true}},
});

constexpr uint8_t kFirstEnd = static_cast<uint8_t>(SubpacketEnd::ZCRCE);
constexpr size_t kEndCount = 4;

constexpr std::array<SubpacketEndRule, kEndCount> kEndRules = {{
    {false, false},   // ZCRCE: the frame ends, no answer
    {true, false},    // ZCRCG: more follows, no answer
    {true, true},     // ZCRCQ: more follows, ZACK wanted
    {false, true},    // ZCRCW: the frame ends, ZACK wanted
}};

} // namespace

ZHeader ZHeader::WithPosition(FrameType type, uint32_t position)
{
    ZHeader header;
    header.type = static_cast<uint8_t>(type);
    for (size_t i = 0; i < header.data.size(); ++i)
        header.data[i] = static_cast<uint8_t>(position >> (8 * i));
    return header;
}

ZHeader ZHeader::WithFlags(FrameType type, uint8_t zf0, uint8_t zf1)
{
    ZHeader header;
    header.type = static_cast<uint8_t>(type);
    header.data = {0, 0, zf1, zf0};
    return header;
}

uint32_t ZHeader::Position() const
{
    uint32_t position = 0;
    for (size_t i = 0; i < data.size(); ++i)
        position |= static_cast<uint32_t>(data[i]) << (8 * i);
    return position;
}

bool CarriesSubpackets(const ZHeader& header)
{
    return header.Known() && kFrameRules[header.type].carriesSubpackets;
}

bool HexHeaderEndsWithXon(FrameType type)
{
    return kFrameRules[static_cast<size_t>(type)].hexEndsWithXon;
}

bool IsSubpacketEnd(uint8_t letter)
{
    return letter >= kFirstEnd && letter < kFirstEnd + kEndCount;
}

SubpacketEndRule RuleFor(SubpacketEnd end)
{
    return kEndRules[static_cast<uint8_t>(end) - kFirstEnd];
}
