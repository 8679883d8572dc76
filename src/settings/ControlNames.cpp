/*
 * Names control bytes from two 32-entry tables, C0 for 0x00..0x1F and C1 for 0x80..0x9F, plus DEL
 * for 0x7F. ControlByName reverses ControlName by linear search.
 */
#include "settings/ControlNames.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 32> kC0 = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF", "VT", "FF", "CR", "SO", "SI",
    "DLO", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
};

constexpr std::array<std::string_view, 32> kC1 = {
    "80", "81", "82", "83", "IND", "NEL", "SSA", "ESA", "HTS", "HTJ", "VTS", "PLD", "PLU", "RI", "SS2", "SS3",
    "DCS", "PU1", "PU2", "STS", "CRH", "MW", "SPA", "EPA", "98", "99", "9A", "CSI", "ST", "OSC", "PM", "APC",
};

constexpr std::string_view kDel = "DEL";

} // namespace

std::string_view ControlName(uint8_t b)
{
    if (b < 0x20)
        return kC0[b];
    if (b == 0x7F)
        return kDel;
    // Indexes the C1 table by offset: 0x9B gives kC1[27], "CSI".
    if (b >= 0x80 && b < 0xA0)
        return kC1[b - 0x80];
    return {};
}

int ControlByName(std::string_view name)
{
    // C0 is searched before DEL and C1. Names must match byte for byte, so "esc" gives -1.
    for (int b = 0; b < 0x20; ++b)
        if (kC0[b] == name)
            return b;
    if (name == kDel)
        return 0x7F;
    for (int b = 0; b < 0x20; ++b)
        if (kC1[b] == name)
            return 0x80 + b;
    return -1;
}
