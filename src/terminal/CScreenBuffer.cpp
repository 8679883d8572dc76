#include "terminal/CScreenBuffer.h"

#include "terminal/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

namespace {

// Moves n line words from row srcRow to row dstRow (the ranges may overlap) and marks them
// changed in the same pass: marking them in a second pass would read what the move has just
// written, which stalls on store forwarding.
void MoveLineWordsChanged(uint16_t* words, int dstRow, int srcRow, int n)
{
    if (dstRow < srcRow) {
        for (int k = 0; k < n; ++k)
            words[dstRow + k] = static_cast<uint16_t>(words[srcRow + k] | LINE_CHANGED);
    } else {
        for (int k = n - 1; k >= 0; --k)
            words[dstRow + k] = static_cast<uint16_t>(words[srcRow + k] | LINE_CHANGED);
    }
}

// Overlap-safe copy of `count` 16-bit words.
void MoveWords(uint16_t* dst, const uint16_t* src, int count)
{
    std::memmove(dst, src, static_cast<size_t>(count) * sizeof(uint16_t));
}

void BlankCells(uint16_t* chars, uint16_t* attrs, int count)
{
    std::fill_n(chars, count, CScreenBuffer::kBlankChar);
    std::fill_n(attrs, count, ATTR_DEFAULT);
}

// Fills the three arrays for `rows` blank rows; false when the memory cannot be had.
bool MakeBlankStorage(size_t rows, std::vector<uint16_t>& chars, std::vector<uint16_t>& attrs,
                      std::vector<uint16_t>& lineWords)
{
    try {
        chars.assign(rows * CScreenBuffer::kWidth, CScreenBuffer::kBlankChar);
        attrs.assign(rows * CScreenBuffer::kWidth, ATTR_DEFAULT);
        lineWords.assign(rows, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint16_t WithoutChanged(uint16_t lineWord)
{
    return lineWord & static_cast<uint16_t>(~LINE_CHANGED);
}

// Lower case for ASCII and Latin-1 capitals; other characters compare as they are.
uint16_t FoldCase(uint16_t c)
{
    const bool asciiCapital = c >= 'A' && c <= 'Z';
    const bool latin1Capital = c >= 0xC0 && c <= 0xDE && c != 0xD7;
    return asciiCapital || latin1Capital ? static_cast<uint16_t>(c + 0x20) : c;
}

bool MatchesAt(const uint16_t* chars, const uint16_t* pattern, int length, bool caseSensitive)
{
    if (caseSensitive)
        return std::equal(pattern, pattern + length, chars);
    return std::equal(pattern, pattern + length, chars,
                      [](uint16_t a, uint16_t b) { return FoldCase(a) == FoldCase(b); });
}

} // namespace

CScreenBuffer::CScreenBuffer()
{
    BlankCells(m_statusChars, m_statusAttrs, kWidth);
}

void CScreenBuffer::ResetSlots()
{
    m_slot.resize(m_lineWords.size());
    std::iota(m_slot.begin(), m_slot.end(), 0);
}

bool CScreenBuffer::Allocate(int pageRows, int historyCapacity, int width)
{
    if (pageRows != kPageRows || width != kWidth)
        return false;
    ReleaseStorage();
    const int capacity = std::max(historyCapacity, 0);
    if (!MakeBlankStorage(static_cast<size_t>(kPageRows) + capacity, m_chars, m_attrs, m_lineWords)) {
        ReleaseStorage();
        return false;
    }
    ResetSlots();
    m_capacity = capacity;
    return true;
}

void CScreenBuffer::ReleaseStorage()
{
    m_chars = {};
    m_attrs = {};
    m_lineWords = {};
    m_slot = {};
    m_capacity = 0;
    ClearHistory();
}

void CScreenBuffer::SetGeometry(int pages, int lines)
{
    m_pages = pages;
    m_lines = lines;
    if (m_page >= pages)
        m_page = 0;
}

void CScreenBuffer::ResizeHistory(int capacity)
{
    capacity = std::max(capacity, 0);
    if (capacity == m_capacity || m_lineWords.empty())
        return;
    const int kept = std::min(capacity, m_count);
    std::vector<uint16_t> chars;
    std::vector<uint16_t> attrs;
    std::vector<uint16_t> lineWords;
    if (!MakeBlankStorage(static_cast<size_t>(kPageRows) + capacity, chars, attrs, lineWords))
        return;   // the old history stays as it was
    // The new storage holds the page rows first, then the kept history, oldest first.
    const auto copyRow = [&](int from, size_t to) {
        std::copy_n(Chars(from), kWidth, &chars[to * kWidth]);
        std::copy_n(Attrs(from), kWidth, &attrs[to * kWidth]);
        lineWords[to] = m_lineWords[static_cast<size_t>(from)];
    };
    for (int r = 0; r < kPageRows; ++r)
        copyRow(r, static_cast<size_t>(r));
    for (int i = 0; i < kept; ++i)
        copyRow(RingRow(m_count - kept + i), static_cast<size_t>(kPageRows) + i);
    m_chars.swap(chars);
    m_attrs.swap(attrs);
    m_lineWords.swap(lineWords);
    ResetSlots();
    m_capacity = capacity;
    m_count = kept;
    m_start = kPageRows;
    m_write = kept == capacity ? kPageRows : kPageRows + kept;
}

void CScreenBuffer::ClearPages()
{
    BlankRegionRows(0, kPageRows);
}

void CScreenBuffer::ClearHistory()
{
    m_count = 0;
    m_start = kPageRows;
    m_write = kPageRows;
}

int CScreenBuffer::NextRingRow(int ringRow) const
{
    return ringRow + 1 == kPageRows + m_capacity ? kPageRows : ringRow + 1;
}

int CScreenBuffer::RingRow(int g) const
{
    const int row = m_start + g;
    return row >= kPageRows + m_capacity ? row - m_capacity : row;
}

void CScreenBuffer::PushToHistory(int row)
{
    if (row == m_lines || m_capacity == 0)
        return;
    const int from = RegionRow(row);
    std::copy_n(Chars(from), kWidth, Chars(m_write));
    std::copy_n(Attrs(from), kWidth, Attrs(m_write));
    AdvanceHistory(from);
}

void CScreenBuffer::MoveToHistory(int row)
{
    if (row == m_lines || m_capacity == 0)
        return;
    const int from = RegionRow(row);
    std::swap(m_slot[static_cast<size_t>(from)], m_slot[static_cast<size_t>(m_write)]);
    AdvanceHistory(from);
    PrefetchForWriting(m_write);
}

// The history row that the next scroll recycles was last touched a whole ring ago and is
// rarely still in the cache; fetching it now, while the text of the line in between is taken
// in, spares the blanking that follows the wait.
void CScreenBuffer::PrefetchForWriting(int regionRow) const
{
    constexpr size_t kCacheLine = 64;
    const auto* chars = reinterpret_cast<const char*>(Chars(regionRow));
    const auto* attrs = reinterpret_cast<const char*>(Attrs(regionRow));
    for (size_t offset = 0; offset < kWidth * sizeof(uint16_t); offset += kCacheLine) {
        __builtin_prefetch(chars + offset, 1);
        __builtin_prefetch(attrs + offset, 1);
    }
}

void CScreenBuffer::AdvanceHistory(int from)
{
    m_lineWords[m_write] = WithoutChanged(m_lineWords[from]);
    m_write = NextRingRow(m_write);
    if (m_count == m_capacity)
        m_start = NextRingRow(m_start);
    else
        ++m_count;
    m_historyChanged = true;
}

int CScreenBuffer::LastNonBlankRow(int columns) const
{
    for (int r = m_lines - 1; r >= 0; --r) {
        const uint16_t* chars = Chars(RegionRow(r));
        if (std::any_of(chars, chars + columns, [](uint16_t c) { return c != kBlankChar; }))
            return r;
    }
    return -1;
}

void CScreenBuffer::PushScreenToHistory(int columns)
{
    const int last = LastNonBlankRow(columns);
    for (int r = 0; r <= last; ++r)
        PushToHistory(r);
}

CScreenBuffer::Row CScreenBuffer::Line(int g) const
{
    if (g < 0 || g > m_count + m_lines)
        return {};
    if (g >= m_count)
        return ScreenRow(g - m_count);
    const int row = RingRow(g);
    return {WithoutChanged(m_lineWords[row]), Chars(row), Attrs(row)};
}

CScreenBuffer::Row CScreenBuffer::ScreenRow(int r) const
{
    if (r == m_lines)
        return {0, m_statusChars, m_statusAttrs};
    const int row = RegionRow(r);
    return {WithoutChanged(m_lineWords[row]), Chars(row), Attrs(row)};
}

uint16_t CScreenBuffer::LineWord(int r) const
{
    if (r == m_lines)
        return m_statusChanged ? LINE_CHANGED : 0;
    return m_lineWords[RegionRow(r)];
}

uint16_t CScreenBuffer::LineAttribute(int g) const
{
    return Line(g).lineAttribute;
}

void CScreenBuffer::SetLineAttribute(int r, uint16_t value)
{
    if (r == m_lines)
        return;
    m_lineWords[RegionRow(r)] = value | LINE_CHANGED;
}

int CScreenBuffer::RowsFrom(int r, int n) const
{
    return r == m_lines ? 1 : n;
}

void CScreenBuffer::PutCell(int r, int c, uint16_t ch, uint16_t attr)
{
    RowChars(r)[c] = ch;
    RowAttrs(r)[c] = attr;
    MarkChanged(r);
}

void CScreenBuffer::MoveCells(int r, int n, int srcFirst, int srcLast, int dstFirst, bool blankVacated)
{
    const int length = srcLast - srcFirst + 1;
    const int shift = dstFirst - srcFirst;
    // Moving right uncovers the cells from srcFirst; moving left, those that end at srcLast.
    const int vacatedFirst = shift > 0 ? srcFirst : srcLast + shift + 1;
    const int vacated = std::abs(shift);
    const int end = r + RowsFrom(r, n);
    for (int row = r; row < end; ++row) {
        uint16_t* chars = RowChars(row);
        uint16_t* attrs = RowAttrs(row);
        MoveWords(chars + dstFirst, chars + srcFirst, length);
        MoveWords(attrs + dstFirst, attrs + srcFirst, length);
        if (blankVacated)
            BlankCells(chars + vacatedFirst, attrs + vacatedFirst, vacated);
        MarkChanged(row);
    }
}

void CScreenBuffer::MoveRows(int dstRow, int srcRow, int n, int left, int right, bool blankVacated)
{
    if (dstRow == m_lines || srcRow == m_lines)
        return;
    if (left == 0 && right == kWidth - 1 && blankVacated)
        MoveWholeRows(dstRow, srcRow, n);
    else
        MoveRowSegments(dstRow, srcRow, n, left, right);
    MoveLineWordsChanged(&m_lineWords[RegionRow(0)], dstRow, srcRow, n);
    if (blankVacated) {
        // The rows next to the block's new place on the side it came from.
        const int first = dstRow < srcRow ? dstRow + n : srcRow;
        BlankColumns(first, std::abs(dstRow - srcRow), left, right);
    }
}

// Rotates the slots of the rows from the block's old place to its new one: the block's rows
// land on their new rows and the vacated rows get the slots of the rows overwritten, which
// the caller blanks.
void CScreenBuffer::MoveWholeRows(int dstRow, int srcRow, int n)
{
    uint32_t* slots = &m_slot[static_cast<size_t>(RegionRow(0))];
    if (dstRow < srcRow)
        std::rotate(slots + dstRow, slots + srcRow, slots + srcRow + n);
    else
        std::rotate(slots + srcRow, slots + srcRow + n, slots + dstRow + n);
}

void CScreenBuffer::MoveRowSegments(int dstRow, int srcRow, int n, int left, int right)
{
    const int length = right - left + 1;
    // Moving up copies the first row first; moving down, the last row first.
    const bool firstToLast = dstRow < srcRow;
    for (int i = 0; i < n; ++i) {
        const int k = firstToLast ? i : n - 1 - i;
        const int dst = RegionRow(dstRow + k);
        const int src = RegionRow(srcRow + k);
        MoveWords(Chars(dst) + left, Chars(src) + left, length);
        MoveWords(Attrs(dst) + left, Attrs(src) + left, length);
    }
}

void CScreenBuffer::BlankColumns(int r, int n, int left, int right)
{
    for (int row = r; row < r + n; ++row) {
        BlankCells(RowChars(row) + left, RowAttrs(row) + left, right - left + 1);
        MarkChanged(row);
    }
}

void CScreenBuffer::EraseWholeRows(int r, int n)
{
    BlankRegionRows(RegionRow(r), n);
}

void CScreenBuffer::BlankRegionRows(int first, int n)
{
    for (int row = first; row < first + n; ++row)
        BlankCells(Chars(row), Attrs(row), kWidth);
    std::fill_n(&m_lineWords[static_cast<size_t>(first)], n, LINE_CHANGED);
}

void CScreenBuffer::Erase(int r, int n, int left, int right)
{
    const bool wholeRows = left == -1 && right == -1;
    if (wholeRows && r != m_lines)
        EraseWholeRows(r, n);
    else if (wholeRows)
        BlankColumns(r, 1, 0, kWidth - 1);
    else
        BlankColumns(r, RowsFrom(r, n), left, right);
}

void CScreenBuffer::SelectiveErase(int r, int n, int left, int right)
{
    const int end = r + RowsFrom(r, n);
    for (int row = r; row < end; ++row) {
        uint16_t* chars = RowChars(row);
        uint16_t* attrs = RowAttrs(row);
        for (int c = left; c <= right; ++c) {
            if (!(attrs[c] & ATTR_PROTECTED)) {
                chars[c] = kBlankChar;
                attrs[c] = ATTR_DEFAULT;
            }
        }
        MarkChanged(row);
    }
}

void CScreenBuffer::FillRect(int top, int left, int bottom, int right, uint16_t ch, uint16_t attr)
{
    for (int r = top; r <= bottom; ++r) {
        std::fill(RowChars(r) + left, RowChars(r) + right + 1, ch);
        std::fill(RowAttrs(r) + left, RowAttrs(r) + right + 1, attr);
        MarkChanged(r);
    }
}

void CScreenBuffer::SetAttributes(int top, int left, int bottom, int right, uint16_t attr)
{
    for (int r = top; r <= bottom; ++r) {
        std::fill(RowAttrs(r) + left, RowAttrs(r) + right + 1, attr);
        MarkChanged(r);
    }
}

void CScreenBuffer::ToggleAttributes(int top, int left, int bottom, int right, uint16_t mask)
{
    for (int r = top; r <= bottom; ++r) {
        uint16_t* attrs = RowAttrs(r);
        for (int c = left; c <= right; ++c)
            attrs[c] ^= mask;
        MarkChanged(r);
    }
}

void CScreenBuffer::CopyRect(int srcPage, int top, int left, int bottom, int right, int dstPage, int dstTop,
                             int dstLeft)
{
    const int rows = bottom - top + 1;
    const int length = right - left + 1;
    // A destination below the source on the same page is copied from the last row up, so that
    // no source row is overwritten before it is read; each row's copy is itself overlap-safe.
    const bool lastToFirst = srcPage == dstPage && dstTop > top;
    for (int i = 0; i < rows; ++i) {
        const int k = lastToFirst ? rows - 1 - i : i;
        const int src = srcPage * m_lines + top + k;
        const int dst = dstPage * m_lines + dstTop + k;
        MoveWords(Chars(dst) + dstLeft, Chars(src) + left, length);
        MoveWords(Attrs(dst) + dstLeft, Attrs(src) + left, length);
        m_lineWords[dst] |= LINE_CHANGED;
    }
}

void CScreenBuffer::SwitchPage(int page)
{
    if (page < 0 || page >= m_pages)
        return;
    m_page = page;
    for (int r = 0; r < m_lines; ++r)
        m_lineWords[RegionRow(r)] |= LINE_CHANGED;
}

void CScreenBuffer::CollectChangedRows(int& first, int& last)
{
    first = -1;
    last = -1;
    uint16_t* words = &m_lineWords[RegionRow(0)];
    for (int r = 0; r < m_lines; ++r) {
        if (words[r] & LINE_CHANGED) {
            first = first < 0 ? r : first;
            last = r;
        }
    }
    for (int r = std::max(first, 0); r <= last; ++r)
        words[r] = WithoutChanged(words[r]);
    if (m_statusChanged) {
        last = m_lines;
        first = first < 0 ? m_lines : first;
        m_statusChanged = false;
    }
}

bool CScreenBuffer::TakeHistoryChanged()
{
    return std::exchange(m_historyChanged, false);
}

bool CScreenBuffer::BlinkPresent(int g, int n) const
{
    const int last = std::min(g + n - 1, m_count + m_lines);
    for (int line = std::max(g, 0); line <= last; ++line) {
        const uint16_t* attrs = Line(line).attrs;
        if (std::any_of(attrs, attrs + kWidth, [](uint16_t a) { return (a & ATTR_BLINK) != 0; }))
            return true;
    }
    return false;
}

int CScreenBuffer::Find(const uint16_t* pattern, int length, int g, int from, int to, bool forward,
                        bool caseSensitive) const
{
    const Row row = Line(g);
    if (!row || length <= 0)
        return -1;
    const int firstStart = std::max(from, 0);
    const int lastStart = std::min(to, kWidth - 1) - length + 1;
    const int step = forward ? 1 : -1;
    const int begin = forward ? firstStart : lastStart;
    const int count = lastStart - firstStart + 1;
    for (int i = 0, c = begin; i < count; ++i, c += step) {
        if (MatchesAt(row.chars + c, pattern, length, caseSensitive))
            return c;
    }
    return -1;
}

template <typename AppendCharacter>
std::string CScreenBuffer::RowsText(int firstRow, int firstColumn, int lastRow, int lastColumn,
                                    AppendCharacter append) const
{
    static constexpr char kRowSeparator[] = "\n\r";
    std::string text;
    for (int r = firstRow; r <= lastRow; ++r) {
        if (r > firstRow)
            text += kRowSeparator;
        const uint16_t* chars = ScreenRow(r).chars;
        for (int c = firstColumn; c <= lastColumn; ++c)
            append(text, chars[c]);
    }
    return text;
}

std::string CScreenBuffer::Text(int firstRow, int firstColumn, int lastRow, int lastColumn) const
{
    return RowsText(firstRow, firstColumn, lastRow, lastColumn,
                    [](std::string& text, uint16_t c) { text.push_back(static_cast<char>(c & 0xFF)); });
}

std::string CScreenBuffer::Utf8Text(int firstRow, int firstColumn, int lastRow, int lastColumn) const
{
    return RowsText(firstRow, firstColumn, lastRow, lastColumn, [](std::string& text, uint16_t c) {
        if (c != kWideRightHalf)
            AppendUtf8(text, c);
    });
}
