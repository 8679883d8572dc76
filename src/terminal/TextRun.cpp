#include "terminal/TextRun.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

constexpr size_t kBlock = 16;

// One bit per byte of the block that is not text. Compared as signed bytes: 0x20..0x7E are
// the positive bytes above 0x1F and below 0x7F, 0xA0..0xFF the negative ones above -0x61.
unsigned NonTextBits(__m128i block, TextBytes accepted)
{
    const __m128i ascii = _mm_cmpgt_epi8(block, _mm_set1_epi8(0x1F));
    __m128i text = _mm_and_si128(ascii, _mm_cmplt_epi8(block, _mm_set1_epi8(0x7F)));
    if (accepted == TextBytes::AsciiAndGR) {
        const __m128i gr = _mm_cmpgt_epi8(block, _mm_set1_epi8(-0x61));
        text = _mm_or_si128(text, _mm_and_si128(gr, _mm_cmplt_epi8(block, _mm_setzero_si128())));
    }
    return ~static_cast<unsigned>(_mm_movemask_epi8(text)) & 0xFFFFu;
}

__m128i LoadBlock(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

void StoreCells(uint16_t* chars, uint16_t* attrs, __m128i block, __m128i attr)
{
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chars), _mm_unpacklo_epi8(block, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chars + 8), _mm_unpackhi_epi8(block, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(attrs), attr);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(attrs + 8), attr);
}

} // namespace
#endif

size_t TextRunLength(const uint8_t* bytes, size_t n, TextBytes accepted)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + kBlock <= n; i += kBlock) {
        if (const unsigned bits = NonTextBits(LoadBlock(bytes + i), accepted))
            return i + static_cast<size_t>(__builtin_ctz(bits));
    }
#endif
    while (i < n && IsTextByte(bytes[i], accepted))
        ++i;
    return i;
}

size_t CopyLongTextRun(uint16_t* chars, uint16_t* attrs, const uint8_t* bytes, size_t n, uint16_t attr,
                       TextBytes accepted)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i attrs8 = _mm_set1_epi16(static_cast<short>(attr));
    for (; i + kBlock <= n; i += kBlock) {
        const __m128i block = LoadBlock(bytes + i);
        if (const unsigned bits = NonTextBits(block, accepted)) {
            // The run ends inside this block: its text bytes, and nothing after them.
            const auto length = static_cast<size_t>(__builtin_ctz(bits));
            return i + CopyTextBytes(chars + i, attrs + i, bytes + i, length, attr, accepted);
        }
        StoreCells(chars + i, attrs + i, block, attrs8);
    }
#endif
    return i + CopyTextBytes(chars + i, attrs + i, bytes + i, n - i, attr, accepted);
}
