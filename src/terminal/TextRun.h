#pragma once
// Runs of text: bytes a terminal writes into cells as they are, one cell each, without
// interpreting them. Printable ASCII (0x20..0x7E) always; with GR mapping to itself, the GR
// graphics 0xA0..0xFF as well. Control bytes, DEL and C1 codes end a run.
//
// Host output is mostly such runs, so the scan and the copy look at 16 bytes at a time where
// the processor allows it; the result is the same either way.

#include <array>
#include <cstddef>
#include <cstdint>

// The values are bit sets of the classes of kTextByteClass.
enum class TextBytes : uint8_t { Ascii = 1, AsciiAndGR = 3 };

// 1 for printable ASCII, 2 for the GR graphics, 0 for every other byte.
inline constexpr std::array<uint8_t, 256> kTextByteClass = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0x20; b < 0x7F; ++b)
        t[b] = 1;
    for (int b = 0xA0; b <= 0xFF; ++b)
        t[b] = 2;
    return t;
}();

inline bool IsTextByte(uint8_t b, TextBytes accepted)
{
    return (kTextByteClass[b] & static_cast<uint8_t>(accepted)) != 0;
}

// Length of the run of text at the start of bytes[0..n).
size_t TextRunLength(const uint8_t* bytes, size_t n, TextBytes accepted);

// The part of CopyTextRun after its first kShortRun bytes.
size_t CopyLongTextRun(uint16_t* chars, uint16_t* attrs, const uint8_t* bytes, size_t n, uint16_t attr,
                       TextBytes accepted);

// CopyTextRun one byte at a time.
inline size_t CopyTextBytes(uint16_t* chars, uint16_t* attrs, const uint8_t* bytes, size_t n, uint16_t attr,
                            TextBytes accepted)
{
    size_t i = 0;
    for (; i < n && IsTextByte(bytes[i], accepted); ++i) {
        chars[i] = bytes[i];
        attrs[i] = attr;
    }
    return i;
}

// Copies the run of text at the start of bytes[0..n) into cells: each byte's code into
// `chars`, `attr` into `attrs`. Returns the run's length; nothing past it is written.
// Runs between escape sequences are often a few bytes long: they end in the inline part.
inline size_t CopyTextRun(uint16_t* chars, uint16_t* attrs, const uint8_t* bytes, size_t n, uint16_t attr,
                          TextBytes accepted)
{
    constexpr size_t kShortRun = 8;
    const size_t head = CopyTextBytes(chars, attrs, bytes, n < kShortRun ? n : kShortRun, attr, accepted);
    if (head < kShortRun || head == n)
        return head;
    return head + CopyLongTextRun(chars + head, attrs + head, bytes + head, n - head, attr, accepted);
}
