// Text runs: the 16-byte-at-a-time scan and copy must find the same run ends as the
// definition byte by byte, wherever the end falls relative to a block, and must write no cell
// past the run.

#include "terminal/TextRun.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

bool IsTextByDefinition(int b, TextBytes accepted)
{
    const bool ascii = b >= 0x20 && b <= 0x7E;
    const bool gr = b >= 0xA0 && b <= 0xFF;
    return ascii || (gr && accepted == TextBytes::AsciiAndGR);
}

constexpr size_t kLength = 48;
constexpr uint16_t kUntouched = 0xBEEF;
constexpr uint16_t kAttr = 0x0742;

// Around the edges of the first two blocks, and in the third.
constexpr std::array<size_t, 11> kPositions = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 40};

struct Copied {
    size_t length;
    std::vector<uint16_t> chars = std::vector<uint16_t>(kLength, kUntouched);
    std::vector<uint16_t> attrs = std::vector<uint16_t>(kLength, kUntouched);
};

Copied Copy(const std::vector<uint8_t>& bytes, TextBytes accepted)
{
    Copied out{};
    out.length = CopyTextRun(out.chars.data(), out.attrs.data(), bytes.data(), bytes.size(), kAttr, accepted);
    return out;
}

class TextRunEnds : public ::testing::TestWithParam<TextBytes> {};

TEST_P(TextRunEnds, EveryByteValueAtEveryBlockPositionEndsTheRunAsDefined)
{
    const TextBytes accepted = GetParam();
    for (int b = 0; b < 256; ++b) {
        for (const size_t position : kPositions) {
            std::vector<uint8_t> bytes(kLength, 'a');
            bytes[position] = static_cast<uint8_t>(b);
            const size_t expected = IsTextByDefinition(b, accepted) ? kLength : position;
            SCOPED_TRACE(testing::Message() << "byte " << b << " at " << position);

            EXPECT_EQ(IsTextByte(static_cast<uint8_t>(b), accepted), IsTextByDefinition(b, accepted));
            EXPECT_EQ(TextRunLength(bytes.data(), bytes.size(), accepted), expected);
            const Copied copied = Copy(bytes, accepted);
            ASSERT_EQ(copied.length, expected);
            for (size_t i = 0; i < kLength; ++i) {
                const bool inRun = i < expected;
                EXPECT_EQ(copied.chars[i], inRun ? bytes[i] : kUntouched) << "cell " << i;
                EXPECT_EQ(copied.attrs[i], inRun ? kAttr : kUntouched) << "cell " << i;
            }
        }
    }
}

TEST_P(TextRunEnds, ARunOfTextEndsWithTheBytesGivenWhateverTheirCount)
{
    const TextBytes accepted = GetParam();
    const std::vector<uint8_t> text(kLength, 0xE9);   // text only where GR is accepted
    const std::vector<uint8_t> ascii(kLength, 'z');
    for (size_t n = 0; n <= kLength; ++n) {
        SCOPED_TRACE(testing::Message() << n << " bytes");
        const std::vector<uint8_t> bytes(ascii.begin(), ascii.begin() + static_cast<long>(n));
        EXPECT_EQ(TextRunLength(bytes.data(), n, accepted), n);
        EXPECT_EQ(Copy(bytes, accepted).length, n);
        const size_t grRun = accepted == TextBytes::AsciiAndGR ? n : 0;
        EXPECT_EQ(TextRunLength(text.data(), n, accepted), grRun);
    }
}

INSTANTIATE_TEST_SUITE_P(Acceptance, TextRunEnds, ::testing::Values(TextBytes::Ascii, TextBytes::AsciiAndGR),
                         [](const auto& info) { return info.param == TextBytes::Ascii ? "Ascii" : "AsciiAndGR"; });

} // namespace
