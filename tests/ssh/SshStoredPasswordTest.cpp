// The stored form of the SSH password in session files: known answers (computed with an
// independent Triple-DES), the block sizes around the multiples of 8, the counter's byte
// order, texts that decode to nothing, and the process-wide counter.

#include "ssh/SshStoredPassword.h"

#include <gtest/gtest.h>

namespace {

struct KnownAnswer {
    const char* password;
    uint32_t counter;
    const char* stored;
};

// Lengths 3, 10 and 11 straddle the step from 16 to 24 bytes (length + 5 a multiple of 8
// takes one more block); 0x01020304 shows the counter's byte order.
const KnownAnswer kKnownAnswers[] = {
    {"abc", 1, "LNKOGEBKDPBIALCNKHDENGPNBMFJFPLA"},
    {"0123456789", 2, "NEKHEOJNBFJFMPGFCNJBNGGDEHOOEDBP"},
    {"0123456789a", 3, "EJMCBDOEECHPMGCCFNFKDFOBPAAMJIDFGBCAGEJPLAOFHDCI"},
    {"login-secret", 4, "AKAKCMEBAMLIECJPBDGBONANDELMOCIEOCCBNGIHOKJPLCAK"},
    {"a password of 20 ch", 0x01020304, "BICPLBEHIKLJDGFMOLKPBICDFNIFKLIDOKENFOPPCPHENFCNOPABFLMBAINDDMLI"},
    {"x", 0xFFFFFFFF, "BKDACMNNDBLJNLCMOKFLJNMFENLKGBHH"},
};

TEST(SshStoredPassword, KnownAnswersBothWays)
{
    for (const KnownAnswer& known : kKnownAnswers) {
        SCOPED_TRACE(known.password);
        EXPECT_EQ(EncodeStoredPassword(known.password, known.counter), known.stored);
        EXPECT_EQ(DecodeStoredPassword(known.stored), known.password);
    }
}

TEST(SshStoredPassword, TextsThatHoldNoPassword)
{
    const std::string fortyLetters(40, 'A');   // 20 bytes: not whole blocks
    for (const std::string& text : {std::string(), std::string("LNKOGEBKDPBIALCNKHDENGPNBMFJFPL"), fortyLetters}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DecodeStoredPassword(text), "");
    }
    EXPECT_EQ(EncodeStoredPassword("", 7), "");
    // Letters outside "A".."P", and a block without a terminating zero, decode to something
    // without reading past the text.
    EXPECT_LE(DecodeStoredPassword(std::string(32, 'z')).size(), 12u);
}

TEST(SshStoredPassword, EachEncodingTakesTheNextCount)
{
    const std::string first = EncodeStoredPassword("pw");
    const std::string second = EncodeStoredPassword("pw");
    EXPECT_NE(first, second);
    EXPECT_EQ(DecodeStoredPassword(first), "pw");
    EXPECT_EQ(DecodeStoredPassword(second), "pw");
}

} // namespace
