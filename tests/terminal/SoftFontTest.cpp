#include "terminal/CSoftFont.h"

#include "settings/CSettings.h"
#include "terminal/CCharsetState.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct LoadParams {
    int first = 0;
    int erase = 0;
    int cellHeight = 0;
    int size = 0;
};

void Load(CSoftFont& font, std::string_view data, LoadParams p = {})
{
    const int params[8] = {0, p.first, p.erase, 0, 0, 0, p.cellHeight, p.size};
    font.Load(params, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

bool Pixel(const CSoftFont::Glyph& g, int row, int column)
{
    return g.bits[row * g.bytesPerRow + column / 8] & (0x80 >> column % 8);
}

// The glyph drawn as text, one string per row, '#' for a set pixel.
std::vector<std::string> Picture(const CSoftFont::Glyph& g)
{
    std::vector<std::string> rows;
    for (int row = 0; row < g.height; ++row) {
        std::string line;
        for (int column = 0; column < g.width; ++column)
            line += Pixel(g, row, column) ? '#' : '.';
        rows.push_back(line);
    }
    return rows;
}

bool Matches(const CSoftFont& font, uint8_t final, std::string_view intermediates)
{
    return font.Matches(final, reinterpret_cast<const uint8_t*>(intermediates.data()),
                        static_cast<int>(intermediates.size()));
}

TEST(SoftFontTest, NothingIsLoadedAtFirst)
{
    const CSoftFont font;
    EXPECT_FALSE(font.IsLoaded());
    EXPECT_EQ(font.Final(), 0);
    EXPECT_FALSE(Matches(font, 0, ""));
    EXPECT_FALSE(font.GlyphFor(0xFF41));
}

TEST(SoftFontTest, DesignatorDecidesWhichSequencesMatch)
{
    CSoftFont font;
    Load(font, " @~");
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.Final(), '@');
    EXPECT_EQ(std::string(font.Intermediates().begin(), font.Intermediates().end()), " ");

    struct Case {
        uint8_t final;
        std::string_view intermediates;
        bool matches;
    };
    const Case cases[] = {
        {'@', "( ", true}, {'@', " ", true}, {'@', "(", false}, {'A', "( ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.intermediates) + char(c.final));
        EXPECT_EQ(Matches(font, c.final, c.intermediates), c.matches);
    }
}

TEST(SoftFontTest, KeepsTwoDesignatorIntermediates)
{
    CSoftFont font;
    Load(font, " !\"@~");
    EXPECT_EQ(std::string(font.Intermediates().begin(), font.Intermediates().end()), " !");
    EXPECT_TRUE(Matches(font, '@', "(! "));
    EXPECT_FALSE(Matches(font, '@', "( "));
}

TEST(SoftFontTest, DataWithoutFinalLoadsNothing)
{
    for (std::string_view data : {"", " ", "  !", " \x1B", "\x7F"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(data)));
        CSoftFont font;
        Load(font, " @~", {.first = 1});
        Load(font, data);
        EXPECT_TRUE(Matches(font, '@', " "));   // the earlier font stays
        EXPECT_TRUE(font.GlyphFor(0xFF21));
    }
}

TEST(SoftFontTest, DesignatedSoftSetShowsItsGlyphs)
{
    CSettings settings;
    CCharsetState state(settings);
    CSoftFont font;
    Load(font, " @~~~~~~~~/~~~~~~~~", {.first = 0x21});
    ASSERT_TRUE(Matches(font, '@', "( "));
    state.Designate(0, -1);

    const uint16_t code = state.Map(0x41);
    EXPECT_EQ(code, 0xFF41);
    const auto glyph = font.GlyphFor(code);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->width, 8);
    EXPECT_EQ(glyph->height, 12);
    EXPECT_EQ(glyph->bytesPerRow, 2);
    EXPECT_EQ(Picture(*glyph), std::vector<std::string>(12, "########"));
}

TEST(SoftFontTest, SixelBitsRunDownFromTheTopMostSignificantBitFirst)
{
    CSoftFont font;
    // '@' sets the top pixel, 'A' the second, '_' the bottom one; '?' is empty.
    Load(font, " @@A?_/A_~~~", {.first = 1, .cellHeight = 9});
    const auto g = font.GlyphFor(0xFF21);
    ASSERT_TRUE(g);
    EXPECT_EQ(Picture(*g), (std::vector<std::string>{
                               "#...",
                               ".#..",
                               "....",
                               "....",
                               "....",
                               "...#",
                               "..##",   // second sixel row; its extra columns are cut at the width
                               "#.##",
                               "..##",
                           }));
}

TEST(SoftFontTest, CellHeightIsDerivedFromTheFirstGlyph)
{
    struct Case {
        std::string_view glyph;
        int height;
    };
    const Case cases[] = {
        {"~", 12}, {"~/~", 12}, {"~/~/~", 16}, {"~/~/~/~", 24}, {"~/~/~/~/~/~", 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.glyph));
        CSoftFont font;
        Load(font, " @" + std::string(c.glyph) + ";~", {.first = 1});
        ASSERT_TRUE(font.GlyphFor(0xFF21));
        ASSERT_TRUE(font.GlyphFor(0xFF22));
        EXPECT_EQ(font.GlyphFor(0xFF21)->height, c.height);
        EXPECT_EQ(font.GlyphFor(0xFF22)->height, c.height);   // the derived height stays
    }
}

TEST(SoftFontTest, GivenCellHeightIsKept)
{
    CSoftFont font;
    Load(font, " @~/~/~/~", {.first = 1, .cellHeight = 10});
    const auto g = font.GlyphFor(0xFF21);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->height, 10);
    EXPECT_EQ(Picture(*g), std::vector<std::string>(10, "#"));
}

TEST(SoftFontTest, GlyphsFillSlotsFromTheFirstPosition)
{
    CSoftFont font;
    Load(font, " @~;;~;/", {.first = 3});
    EXPECT_FALSE(font.GlyphFor(0xFF22));
    EXPECT_TRUE(font.GlyphFor(0xFF23));
    EXPECT_FALSE(font.GlyphFor(0xFF24));   // an empty glyph only advances
    EXPECT_TRUE(font.GlyphFor(0xFF25));
    EXPECT_TRUE(font.GlyphFor(0xFF26));    // a glyph of no sixels is still a (blank) glyph
    EXPECT_EQ(Picture(*font.GlyphFor(0xFF26)), std::vector<std::string>(12, "."));
    EXPECT_TRUE(font.GlyphFor(0x23));      // the position itself names the slot as well
    EXPECT_FALSE(font.GlyphFor(0x0123));
}

TEST(SoftFontTest, EraseControlDecidesWhetherOtherGlyphsStay)
{
    struct Case {
        int erase;
        bool earlierStays;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.erase);
        CSoftFont font;
        Load(font, " @~", {.first = 1});
        Load(font, " @~", {.first = 2, .erase = c.erase});
        EXPECT_EQ(font.GlyphFor(0xFF21).has_value(), c.earlierStays);
        EXPECT_TRUE(font.GlyphFor(0xFF22));
    }
}

TEST(SoftFontTest, EdgePositionsNeedA96CharacterFont)
{
    struct Case {
        int size;
        uint16_t code;
        bool shown;
    };
    const Case cases[] = {
        {0, 0xFF20, false}, {0, 0xFF7E, false}, {0, 0xFF21, true}, {0, 0xFF7D, true},
        {1, 0xFF20, true}, {1, 0xFF7E, true}, {1, 0xFF7F, false}, {2, 0xFF7E, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " " << c.code);
        CSoftFont font;
        std::string glyphs;
        for (int i = 0; i < 96; ++i)
            glyphs += "~;";
        Load(font, " @" + glyphs, {.size = c.size});
        EXPECT_EQ(font.GlyphFor(c.code).has_value(), c.shown);
    }
}

TEST(SoftFontTest, GlyphWithoutWidthLeavesItsSlotEmpty)
{
    struct Case {
        std::string_view data;
        bool firstStays;
        bool secondStays;
    };
    const Case cases[] = {
        {" @", true, true},        // no glyphs at all
        {" @;~", true, false},     // an empty glyph, then one whose width is 0
        {" @/~~", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data));
        CSoftFont font;
        Load(font, " @~~;~~", {.first = 1});
        Load(font, c.data, {.first = 1, .erase = 1});
        EXPECT_TRUE(font.IsLoaded());
        EXPECT_EQ(font.GlyphFor(0xFF21).has_value(), c.firstStays);
        EXPECT_EQ(font.GlyphFor(0xFF22).has_value(), c.secondStays);
    }
}

TEST(SoftFontTest, WideGlyphsUseMoreBytesPerRowWithinTheBitmapBound)
{
    struct Case {
        int width;
        int cellHeight;
        int bytesPerRow;
        int height;
    };
    const Case cases[] = {
        {16, 20, 2, 20}, {17, 20, 4, 20}, {40, 60, 6, 42}, {16, 200, 2, 128}, {2048, 10, 256, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CSoftFont font;
        Load(font, " @" + std::string(c.width, '~'), {.first = 1, .cellHeight = c.cellHeight});
        const auto g = font.GlyphFor(0xFF21);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->width, c.width);
        EXPECT_EQ(g->bytesPerRow, c.bytesPerRow);
        EXPECT_EQ(g->height, c.height);
        EXPECT_TRUE(Pixel(*g, 0, c.width - 1));
        EXPECT_TRUE(Pixel(*g, std::min(c.height, 6) - 1, c.width - 1));
    }
}

TEST(SoftFontTest, GlyphTooWideForOneRowIsNotKept)
{
    CSoftFont font;
    Load(font, " @" + std::string(2049, '~'), {.first = 1});
    EXPECT_TRUE(font.IsLoaded());
    EXPECT_FALSE(font.GlyphFor(0xFF21));
}

TEST(SoftFontTest, ExtremeParametersStayInBounds)
{
    const LoadParams cases[] = {
        {.first = INT_MIN}, {.first = INT_MAX}, {.first = -1}, {.first = 95}, {.first = 96},
        {.cellHeight = INT_MAX}, {.cellHeight = -5}, {.erase = INT_MIN, .size = INT_MAX},
    };
    for (const LoadParams& p : cases) {
        CSoftFont font;
        Load(font, " @~;~/~~;~", p);
        EXPECT_TRUE(font.IsLoaded());
    }
    CSoftFont font;
    Load(font, " @~;~", {.first = -1, .size = 1});   // the first glyph has no slot
    EXPECT_TRUE(font.GlyphFor(0xFF20));
    EXPECT_FALSE(font.GlyphFor(0xFF21));
}

// Random host data must never produce a glyph that reaches beyond its bitmap.
TEST(SoftFontTest, RandomDataGivesGlyphsWithinTheirBitmaps)
{
    std::mt19937 random(1234);
    const std::string alphabet = " !\"/;?@AZ_`~\x1B\x7F\x80\xFF";
    CSoftFont font;
    for (int round = 0; round < 2000; ++round) {
        std::string data;
        const int length = std::uniform_int_distribution<int>(0, 600)(random);
        for (int i = 0; i < length; ++i) {
            const bool fromAlphabet = random() % 2 == 0;
            data += fromAlphabet ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
        }
        const int params[8] = {0, std::uniform_int_distribution<int>(-5, 100)(random), int(random() % 3), 0, 0, 0,
                               std::uniform_int_distribution<int>(0, 300)(random), int(random() % 2)};
        font.Load(params, reinterpret_cast<const uint8_t*>(data.data()), data.size());
        for (int code = 0xFF00; code <= 0xFFFF; ++code) {
            const auto g = font.GlyphFor(static_cast<uint16_t>(code));
            if (!g)
                continue;
            EXPECT_GT(g->width, 0);
            EXPECT_LE(g->width, g->bytesPerRow * 8);
            EXPECT_LE(g->height * g->bytesPerRow, static_cast<int>(CSoftFont::kMaxBitmapBytes));
        }
    }
}

} // namespace
