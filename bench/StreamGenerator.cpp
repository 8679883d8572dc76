/*
 * Generates the benchmark's byte streams. Each generator builds its own Writer, whose Mersenne
 * Twister starts from the same seed, so one generator with one target yields the same bytes on
 * every call in a build. A generator repeats whole passes while the buffer is below the target,
 * each pass being a line or a run built from Writer's helpers for text, numbers, CSI sequences,
 * UTF-8 and random choices. It then moves the buffer out with Take, so a stream ends at or a
 * little past its target.
 */
#include "StreamGenerator.h"

#include <algorithm>
#include <random>
#include <string_view>

namespace {

constexpr uint32_t kSeed = 0x5EED1234u;

// Every draw advances the one generator, so adding, removing or reordering a Uniform call anywhere
// changes every later byte of that stream.
class Writer {
public:
    // The 4096 extra bytes hold the last pass, which is appended after the size check has already
    // passed.
    explicit Writer(size_t reserve) : m_rng(kSeed) { m_out.reserve(reserve + 4096); }

    // Uniform integer in [lo, hi].
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // Chance(40) is true for draws 0..39 of 0..99, which is 40 percent of the time.
    bool Chance(int percent) { return Uniform(0, 99) < percent; }

    void Text(std::string_view s) { m_out.insert(m_out.end(), s.begin(), s.end()); }
    void Byte(uint8_t b) { m_out.push_back(b); }
    void Number(int n) { Text(std::to_string(n)); }
    void Csi() { Text("\x1b["); }
    void CursorPosition(int row, int column)
    {
        Csi();
        Number(row);
        Byte(';');
        Number(column);
        Byte('H');
    }
    void CrLf() { Text("\r\n"); }
    // Writes one to three bytes, enough for every character in the scripts below; U+00E9 gives
    // 0xC3 0xA9 (0xC0|0x03, 0x80|0x29).
    void Utf8(char32_t c)
    {
        if (c < 0x80) {
            Byte(static_cast<uint8_t>(c));
        } else if (c < 0x800) {
            Byte(static_cast<uint8_t>(0xC0 | (c >> 6)));
            Byte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        } else {
            Byte(static_cast<uint8_t>(0xE0 | (c >> 12)));
            Byte(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            Byte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        }
    }

    // Exactly `length` cells of lower-case words separated by single spaces.
    void Words(int length)
    {
        int left = length;
        while (left > 0) {
            // Clipping to left keeps the total exact. With length 5 and a draw of 3, three letters
            // and a space leave 1, so the next word is one letter. Length 0 writes nothing.
            const int word = std::min(left, Uniform(1, 10));
            for (int k = 0; k < word; ++k)
                Byte(static_cast<uint8_t>('a' + Uniform(0, 25)));
            left -= word;
            if (left > 0) {
                Byte(' ');
                --left;
            }
        }
    }

    // One printable ASCII character (space excluded, so cells visibly change).
    void AsciiChar() { Byte(static_cast<uint8_t>(Uniform(0x21, 0x7E))); }

    // A colour or rendition change drawn from a small, typical repertoire.
    void RenditionChange()
    {
        switch (Uniform(0, 7)) {
        case 0: Text("\x1b[0m"); break;
        case 1: Text("\x1b[7m"); break;
        case 2: Text("\x1b[1;33;44m"); break;
        case 3: Csi(); Number(30 + Uniform(0, 7)); Byte('m'); break;
        case 4: Csi(); Number(40 + Uniform(0, 7)); Byte('m'); break;
        case 5: Csi(); Number(30 + Uniform(0, 7)); Byte(';'); Number(40 + Uniform(0, 7)); Byte('m'); break;
        case 6: Text("\x1b[4m"); break;
        default: Text("\x1b[1m"); break;
        }
    }

    size_t Size() const { return m_out.size(); }
    std::vector<uint8_t> Take() { return std::move(m_out); }

private:
    std::mt19937 m_rng;
    std::vector<uint8_t> m_out;
};

} // namespace

BenchStream MakePlainStream(size_t targetBytes)
{
    Writer w(targetBytes);
    while (w.Size() < targetBytes) {
        // Lines stay shorter than the screen so no engine wraps.
        w.Words(w.Uniform(0, kStreamColumns - 1));
        w.CrLf();
    }
    return {"plain", w.Take()};
}

BenchStream MakeWrapStream(size_t targetBytes)
{
    Writer w(targetBytes);
    while (w.Size() < targetBytes) {
        // Lines of 81..159 cells are longer than one 80-column row but never more than two.
        w.Words(w.Uniform(kStreamColumns + 1, 2 * kStreamColumns - 1));
        w.CrLf();
    }
    return {"wrap", w.Take()};
}

BenchStream MakeDenseStream(size_t targetBytes)
{
    Writer w(targetBytes);
    int column = kStreamColumns + 1;   // forces a first positioning
    while (w.Size() < targetBytes) {
        // A new position now and then, and always before a run would pass the last column
        // (one engine would wrap, and wrapping on the bottom row scrolls).
        if (column > kStreamColumns || w.Chance(40)) {
            column = w.Uniform(1, kStreamColumns);
            w.CursorPosition(w.Uniform(1, kStreamRows), column);
        }
        w.RenditionChange();
        // From column 78, a draw of 6 gives 3 cells and reaches column 81, which forces a new
        // position on the next pass.
        const int cells = std::min(w.Uniform(1, 6), kStreamColumns + 1 - column);
        for (int k = 0; k < cells; ++k)
            w.AsciiChar();
        column += cells;
    }
    return {"dense", w.Take()};
}

BenchStream MakeRegionStream(size_t targetBytes)
{
    constexpr int kTop = 5;
    constexpr int kBottom = 20;
    Writer w(targetBytes);
    // Margins are rows 5 to 20, matching kTop and kBottom.
    w.Text("\x1b[5;20r");
    w.CursorPosition(kTop, 1);
    while (w.Size() < targetBytes) {
        // Out of 100 draws: 70 give text lines, 8 each give one of the three fixed sequences, and
        // 6 give jumps to column 1 of a row inside the margins.
        const int pick = w.Uniform(0, 99);
        if (pick < 70) {
            w.Words(w.Uniform(0, kStreamColumns - 1));
            w.CrLf();
        } else if (pick < 78) {
            w.Text("\x1b[3L");
        } else if (pick < 86) {
            w.Text("\x1b[2M");
        } else if (pick < 94) {
            w.Text("\x1bM");
        } else {
            w.CursorPosition(w.Uniform(kTop, kBottom), 1);
        }
    }
    return {"region", w.Take()};
}

BenchStream MakeUtf8Stream(size_t targetBytes)
{
    // Each script: its characters and the cells one takes.
    struct Script {
        std::u32string_view letters;
        int cells;
    };
    static constexpr Script kScripts[] = {
        {U"abcdefghijklmnopqrstuvwxyz", 1},
        {U"aeiouéèêëàâçôûüöäßñ", 1},
        {U"абвгдежзийклмнопрстуфхцчшщыэюя", 1},
        {U"日本語中文字漢東京都市場電車会社", 2},
        {U"─│┌┐└┘├┤┬┴┼═║", 1},
    };
    // The weights sum to 100, so the selection loop below always stops inside kScripts.
    static constexpr int kWeights[] = {40, 20, 20, 12, 8};
    Writer w(targetBytes);
    while (w.Size() < targetBytes) {
        int left = w.Uniform(0, kStreamColumns - 2);
        while (left > 1) {
            if (w.Chance(10))
                w.RenditionChange();
            int pick = w.Uniform(0, 99);
            size_t s = 0;
            // A draw of 65 becomes 25 after Latin and 5 after accented Latin, which picks
            // Cyrillic.
            while (pick >= kWeights[s])
                pick -= kWeights[s++];
            const Script& script = kScripts[s];
            // Using (left - 1) keeps a cell for the space. CJK with left 4 allows one letter and
            // ends the line at 1; with left 2 it allows none, so only a space is written.
            const int letters = std::min(w.Uniform(1, 8), (left - 1) / script.cells);
            for (int k = 0; k < letters; ++k)
                w.Utf8(script.letters[static_cast<size_t>(w.Uniform(0, static_cast<int>(script.letters.size()) - 1))]);
            w.Byte(' ');
            left -= letters * script.cells + 1;
        }
        w.CrLf();
    }
    return {"utf8", w.Take(), true};
}

BenchStream MakeColour8BitStream(size_t targetBytes)
{
    Writer w(targetBytes);
    while (w.Size() < targetBytes) {
        int left = w.Uniform(0, kStreamColumns - 1);
        while (left > 0) {
            w.RenditionChange();
            const int cells = std::min(left, w.Uniform(1, 6));
            for (int k = 0; k < cells; ++k) {
                // These are raw single bytes, not UTF-8 encoded, since this stream's utf8 flag
                // stays false.
                if (w.Chance(50))
                    w.Byte(static_cast<uint8_t>(w.Uniform(0xA0, 0xFF)));
                else
                    w.AsciiChar();
            }
            left -= cells;
        }
        w.CrLf();
    }
    return {"colour8bit", w.Take()};
}
