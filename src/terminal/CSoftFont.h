#pragma once
// The down-line-loaded (soft) character set: up to 96 monochrome glyphs for the positions
// 0x20..0x7F, loaded by the host and designated like any other set by its own designator.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class CSoftFont {
public:
    // Each glyph keeps at most this many bytes of bitmap; rows that do not fit are dropped.
    static constexpr size_t kMaxBitmapBytes = 256;

    struct Glyph {
        const uint8_t* bits;   // `height` rows of `bytesPerRow` bytes, most significant bit first
        int width;
        int height;
        int bytesPerRow;
    };

    // Loads from the body of the load sequence. params[1]: first position (slot), params[2]:
    // erase control, params[6]: cell height (0: derived), params[7]: 1 for 96 characters.
    // Data without a designator final loads nothing.
    void Load(const int params[8], const uint8_t* data, size_t length);

    // True when a font is loaded whose designator is the sequence's final with all of the
    // designator's intermediates among the sequence's ones.
    // Inline: the interpreter asks for every escape sequence.
    bool Matches(uint8_t final, const uint8_t* intermediates, int count) const
    {
        return IsLoaded() && final == m_final && HasDesignatorIntermediates(intermediates, count);
    }

    bool IsLoaded() const { return m_final != 0; }
    uint8_t Final() const { return m_final; }   // 0 while nothing is loaded
    std::span<const uint8_t> Intermediates() const { return {m_intermediates.data(), m_intermediateCount}; }
    bool Is96() const { return m_is96; }

    // The glyph of a soft-set code (the screen code 0xFF00 + position, or the position
    // itself): positions 0x21..0x7D, and 0x20 and 0x7E in a 96-character font.
    std::optional<Glyph> GlyphFor(uint16_t code) const;

private:
    struct Slot {
        bool present = false;
        int width = 0;
        int height = 0;
        int bytesPerRow = 0;
        std::array<uint8_t, kMaxBitmapBytes> bits{};
    };

    void BuildGlyph(Slot& slot, const uint8_t* begin, const uint8_t* end);
    // Whether all of the designator's intermediates are among the `count` given.
    bool HasDesignatorIntermediates(const uint8_t* intermediates, int count) const;

    static constexpr int kSlots = 96;
    static constexpr size_t kMaxIntermediates = 2;

    std::array<Slot, kSlots> m_slots{};
    std::array<uint8_t, kMaxIntermediates> m_intermediates{};
    size_t m_intermediateCount = 0;
    uint8_t m_final = 0;
    bool m_is96 = false;
    int m_width = 0;
    int m_cellHeight = 0;
};
