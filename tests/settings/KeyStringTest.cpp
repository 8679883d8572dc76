/*
 * Checks the control-character name table and the key-string notation, which turns angle-bracket
 * names, caret forms, backslash escapes and hex pairs into raw bytes and back. The tests also
 * cover which malformed inputs stay literal and which make decoding fail.
 */
#include "settings/KeyString.h"
#include "settings/ControlNames.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlNames, EveryControlHasANameThatMapsBack)
{
    for (int b = 0; b < 256; ++b) {
        const std::string_view name = ControlName(static_cast<uint8_t>(b));
        // C0 controls 0x00–0x1F and 0x7F–0x9F must have names, no other byte may have one, and
        // each name must map back to its byte.
        const bool isControl = b < 0x20 || (b >= 0x7F && b < 0xA0);
        EXPECT_EQ(!name.empty(), isControl) << b;
        if (isControl) {
            EXPECT_EQ(ControlByName(name), b) << name;
        }
    }
    EXPECT_EQ(ControlName(0x10), "DLO");
    EXPECT_EQ(ControlName(0x9B), "CSI");
    // Names match exactly, so DLE and a lowercase esc are not found.
    EXPECT_EQ(ControlName(0x80), "80");
    EXPECT_EQ(ControlByName("DLE"), -1);
    EXPECT_EQ(ControlByName("esc"), -1);
}

struct DecodeCase {
    const char* text;
    std::string bytes;
};

TEST(KeyString, Decode)
{
    // Text that is no complete valid form stays literal: ^ before a lowercase letter or at the
    // end, \q, a trailing \, unknown or lowercase names, an unclosed <, and a < directly before a
    // name.
    const DecodeCase cases[] = {
        {"ls<CR>", "ls\r"},
        {"<ESC>[A<CSI>", "\x1b[A\x9b"},
        {"^M^[^@^_", std::string("\r\x1b\0\x1f", 4)},
        {"^a^", "^a^"},
        {"\\\\\\<\\^", "\\<^"},
        {"\\x41\\xfF", "A\xff"},
        {"\\q", "\\q"},
        {"end\\", "end\\"},
        {"<NOPE>x", "<NOPE>x"},
        {"<esc>", "<esc>"},
        {"a<b", "a<b"},
        {"<<CR>", "<<CR>"},
        {"", ""},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(DecodeKeyString(c.text), c.bytes) << c.text;
    // A \x needs two hex digits; fewer digits, or a non-hex one, fail the whole decode.
    for (const char* bad : {"\\x", "\\x4", "\\xg1", "ok\\x1"})
        EXPECT_FALSE(DecodeKeyString(bad)) << bad;
}

TEST(KeyString, EncodeRoundTripsEveryByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string encoded = EncodeKeyString(all);
    EXPECT_EQ(DecodeKeyString(encoded), all);
    EXPECT_EQ(EncodeKeyString("a<\\^\r\n\x1b\x9b\x01\x7f\xe9"), "a\\<\\\\\\^<CR><LF><ESC><CSI>^A\\x7f\\xe9");
}

} // namespace
