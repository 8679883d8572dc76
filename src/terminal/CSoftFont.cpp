/*
 * Parses the body of a soft-font load sequence into sixel-encoded glyph bitmaps and serves them by
 * character code. Load takes the designator's intermediates and final, applies the erase and
 * cell-height parameters, and measures the glyph width from the first sixel row. It then hands
 * each ';'-separated glyph to BuildGlyph, which sets one bit per pixel. GlyphFor maps a screen
 * code back to its slot, and Matches compares against the stored designator.
 */
#include "terminal/CSoftFont.h"

#include <algorithm>

namespace {

constexpr uint8_t kSixelRowEnd = '/';
constexpr uint8_t kGlyphEnd = ';';
constexpr uint16_t kSoftCodeBase = 0xFF00;
constexpr int kRowsPerSixel = 6;

// A row is at least two bytes wide, so no glyph keeps more rows than this; wider than
// kWidest pixels not even one row fits.
constexpr int kMostRows = static_cast<int>(CSoftFont::kMaxBitmapBytes / 2);
constexpr int kWidest = static_cast<int>(CSoftFont::kMaxBitmapBytes * 8);

bool IsIntermediate(uint8_t c)
{
    return c >= 0x20 && c <= 0x2F;
}

bool IsFinal(uint8_t c)
{
    return c >= 0x30 && c <= 0x7E;
}

bool IsSixel(uint8_t c)
{
    return c >= 0x3F && c <= 0x7E;
}

int BytesPerRow(int width)
{
    // Rounds the width up to 16-pixel units of two bytes each: width 10 gives 2, width 17 gives 4,
    // width 0 gives 0.
    return (width + 15) / 16 * 2;
}

// Cell height for a font that leaves it open, from the number of sixel rows of its first glyph.
int DerivedCellHeight(size_t sixelRowEnds)
{
    const size_t rows = sixelRowEnds * kRowsPerSixel;
    // For example, 1 row end gives 6 rows and height 12, 2 give 12 rows and height 16, and 3 give
    // 18 rows and height 24.
    const size_t height = rows >= 13 ? rows + 6 : rows == 12 ? 16 : 12;
    return static_cast<int>(std::min<size_t>(height, kMostRows));
}

} // namespace

void CSoftFont::Load(const int params[8], const uint8_t* data, size_t length)
{
    const uint8_t* const end = data + length;
    const uint8_t* p = data;
    std::array<uint8_t, kMaxIntermediates> intermediates{};
    size_t intermediateCount = 0;
    for (; p != end && IsIntermediate(*p); ++p)
        if (intermediateCount < kMaxIntermediates)   // further intermediates are dropped
            intermediates[intermediateCount++] = *p;
    // Without a final byte the previous designator and glyphs stay as they were.
    if (p == end || !IsFinal(*p))
        return;
    m_intermediates = intermediates;
    m_intermediateCount = intermediateCount;
    m_final = *p++;

    m_cellHeight = std::clamp(params[6], 0, kMostRows);
    // Any other erase value keeps the old glyphs of positions this load does not replace.
    if (params[2] == 0 || params[2] == 2)
        m_slots.fill(Slot{});
    m_is96 = params[7] == 1;
    const auto endsRow = [](uint8_t c) { return c == kGlyphEnd || c == kSixelRowEnd; };
    const uint8_t* const firstRowEnd = std::find_if(p, end, endsRow);
    // The cap of kWidest + 1 makes an oversized width give more than 256 bytes per row, so
    // BuildGlyph keeps zero rows.
    m_width = static_cast<int>(std::min<ptrdiff_t>(std::count_if(p, firstRowEnd, IsSixel), kWidest + 1));

    // Glyph k goes to slot first + k; an empty glyph only advances the slot.
    for (long long slot = params[1];; ++slot) {
        const uint8_t* const glyphEnd = std::find(p, end, kGlyphEnd);
        if (glyphEnd != p && slot >= 0 && slot < kSlots)
            BuildGlyph(m_slots[slot], p, glyphEnd);
        if (glyphEnd == end || slot >= kSlots)
            break;
        p = glyphEnd + 1;
    }
}

void CSoftFont::BuildGlyph(Slot& slot, const uint8_t* begin, const uint8_t* end)
{
    // Only the first glyph that reaches BuildGlyph derives the height, and later glyphs reuse it.
    if (m_cellHeight == 0)
        m_cellHeight = DerivedCellHeight(std::count(begin, end, kSixelRowEnd));

    slot = Slot{};
    const int bytesPerRow = BytesPerRow(m_width);
    // Rows are cut so that rows times bytesPerRow never exceeds 256: width 20 gives 4 bytes per
    // row and at most 64 rows.
    const int rows = bytesPerRow == 0 ? 0 : std::min(m_cellHeight, static_cast<int>(kMaxBitmapBytes) / bytesPerRow);
    if (rows == 0)
        return;   // no pixel fits: the slot stays empty
    slot.present = true;
    slot.width = m_width;
    slot.height = rows;
    slot.bytesPerRow = bytesPerRow;

    int top = 0;        // first pixel row of the current sixel row
    size_t column = 0;
    for (const uint8_t* c = begin; c != end && top < rows; ++c) {
        if (*c == kSixelRowEnd) {
            top += kRowsPerSixel;
            column = 0;
            continue;
        }
        if (!IsSixel(*c))
            continue;
        const int sixel = *c - 0x3F;
        for (int j = 0; j < kRowsPerSixel && column < static_cast<size_t>(m_width); ++j)
            if (((sixel >> j) & 1) && top + j < rows)
                slot.bits[(top + j) * bytesPerRow + column / 8] |= static_cast<uint8_t>(0x80 >> column % 8);
        ++column;
    }
}

bool CSoftFont::HasDesignatorIntermediates(const uint8_t* intermediates, int count) const
{
    // A negative count counts as no intermediates.
    const uint8_t* const end = intermediates + std::max(count, 0);
    return std::all_of(m_intermediates.begin(), m_intermediates.begin() + m_intermediateCount,
                       [&](uint8_t c) { return std::find(intermediates, end, c) != end; });
}

std::optional<CSoftFont::Glyph> CSoftFont::GlyphFor(uint16_t code) const
{
    const int high = code & 0xFF00;
    if (high != kSoftCodeBase && high != 0)
        return std::nullopt;
    const int position = code & 0xFF;
    const bool always = position >= 0x21 && position <= 0x7D;
    const bool in96 = m_is96 && (position == 0x20 || position == 0x7E);
    if (!always && !in96)
        return std::nullopt;
    // Slot 0 holds position 0x20, so 0x21 is slot 1.
    const Slot& slot = m_slots[position - 0x20];
    if (!slot.present)
        return std::nullopt;
    return Glyph{slot.bits.data(), slot.width, slot.height, slot.bytesPerRow};
}
