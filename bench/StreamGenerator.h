#pragma once
// Reproducible byte streams for the throughput benchmark: each generator draws from a
// fixed-seed PRNG, so every run (and both engines) sees exactly the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BenchStream {
    std::string name;
    std::vector<uint8_t> bytes;
    bool utf8 = false;   // the engines decode it as UTF-8
};

// Screen the streams are written for; positions and line lengths stay inside it.
constexpr int kStreamRows = 24;
constexpr int kStreamColumns = 80;

// Plain printable ASCII words in lines of varying length, each ending in CR LF.
BenchStream MakePlainStream(size_t targetBytes);
// Plain words in lines longer than the screen (up to two rows), each ending in CR LF: every
// line wraps, so every line scrolls the screen twice.
BenchStream MakeWrapStream(size_t targetBytes);
// Colour / rendition changes and cursor positioning every few cells; never scrolls.
BenchStream MakeDenseStream(size_t targetBytes);
// Text lines scrolling inside a 5..20 margin region, mixed with insert line, delete line
// and reverse index.
BenchStream MakeRegionStream(size_t targetBytes);
// Colour changes every few cells and 8-bit characters 0xA0..0xFF in CR LF lines.
BenchStream MakeColour8BitStream(size_t targetBytes);
// UTF-8 text in CR LF lines shorter than the screen: words of ASCII, accented Latin,
// Cyrillic and CJK (two cells a character), and box-drawing runs, with a colour change now
// and then.
BenchStream MakeUtf8Stream(size_t targetBytes);
