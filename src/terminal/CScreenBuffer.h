#pragma once
// Everything a terminal displays: pages of rows, the status line, and a ring of history
// rows. Each cell is a 16-bit character code and a 16-bit attribute word; each row has a
// line word (line attribute in bits 0-7, "changed" in bit 15).
//
// Rows (page and history alike) are reached through a table of storage slots, so scrolling
// whole rows, and scrolling them into history, moves table entries instead of cells; a row's
// cells stay contiguous, rows are not.
//
// Callers pass rows and columns that already lie inside the buffer; only the history
// operations and SwitchPage check their arguments.

#include "terminal/TextRun.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Attribute word bits.
enum : uint16_t {
    ATTR_BOLD = 0x0001,
    ATTR_UNDERLINE = 0x0002,
    ATTR_BLINK = 0x0004,
    ATTR_REVERSE = 0x0008,
    ATTR_PROTECTED = 0x0010,
    ATTR_LINEDRAW = 0x0020,
    ATTR_SOFTFONT = 0x0040,
    ATTR_FG_MASK = 0x0F00,
    ATTR_BG_MASK = 0xF000,
    ATTR_DEFAULT = 0x0700,
};

// Line word: line attributes and the changed bit.
enum : uint16_t {
    LINE_SINGLE = 0,
    LINE_DOUBLE_WIDTH = 1,
    LINE_DOUBLE_TOP = 3,
    LINE_DOUBLE_BOTTOM = 5,
    LINE_ATTR_MASK = 0x00FF,
    LINE_CHANGED = 0x8000,
};

class CScreenBuffer {
public:
    static constexpr int kWidth = 132;       // cells in every row
    static constexpr int kPageRows = 144;    // rows shared by all pages
    static constexpr uint16_t kBlankChar = 0x20;
    // The character of the cell right of a wide (two-cell) character: that character's right
    // half. A right half whose left neighbour was overwritten shows as a blank, and a wide
    // character whose right half was overwritten shows in its one cell. The code is a
    // noncharacter that a host's text never puts into a cell.
    static constexpr uint16_t kWideRightHalf = 0xFFFF;

    // A row as the view, printing and find read it.
    struct Row {
        uint16_t lineAttribute = 0;          // without the changed bit
        const uint16_t* chars = nullptr;     // kWidth cells; nullptr when there is no such row
        const uint16_t* attrs = nullptr;
        explicit operator bool() const { return chars != nullptr; }
    };

    CScreenBuffer();

    // 1. Frees any previous storage, blanks every cell, zeroes every line word, empties history.
    // The layout is fixed: any pageRows other than kPageRows or width other than kWidth fails.
    bool Allocate(int pageRows, int historyCapacity, int width);
    // 2.
    void SetGeometry(int pages, int lines);
    // 3. Keeps the newest lines that fit; no effect when the capacity is unchanged or before Allocate.
    void ResizeHistory(int capacity);
    // 4. Every region cell blank, every region line word LINE_CHANGED.
    void ClearPages();
    // 5.
    void ClearHistory();
    // 6. Ignored for the status line and when there is no history.
    void PushToHistory(int row);
    // Like PushToHistory, for a row the caller then overwrites or blanks whole: the row's
    // storage changes places with the history row it replaces, and until the caller is done
    // the row shows that row's old cells.
    void MoveToHistory(int row);
    // 7. Pushes rows 0..last non-blank row (first `columns` characters looked at).
    void PushScreenToHistory(int columns);
    // 8. Global line g: history (oldest first), then the page's rows, then the status line.
    Row Line(int g) const;
    // 9. Screen row r (r == Lines() is the status line).
    Row ScreenRow(int r) const;
    uint16_t LineWord(int r) const;
    // 10.
    uint16_t LineAttribute(int g) const;
    // 11. Ignored for the status line.
    void SetLineAttribute(int r, uint16_t value);
    // 12.
    void PutCell(int r, int c, uint16_t ch, uint16_t attr);
    // Writes the run of text (see TextRun.h) at the start of the bytes, at most `count`, from
    // (r, c), all with one attribute: each byte's code into a cell. Stops at the first byte
    // that is not text and returns how many it wrote. The fast path for text.
    int PutTextRun(int r, int c, const uint8_t* bytes, int count, uint16_t attr, TextBytes accepted)
    {
        const auto n = static_cast<int>(
            CopyTextRun(RowChars(r) + c, RowAttrs(r) + c, bytes, static_cast<size_t>(count), attr, accepted));
        if (n > 0)
            MarkChanged(r);
        return n;
    }
    // 13. For n rows from r (one row for the status line), cells srcFirst..srcLast move to dstFirst.
    void MoveCells(int r, int n, int srcFirst, int srcLast, int dstFirst, bool blankVacated);
    // 14. Columns left..right of n rows move from srcRow to dstRow; not for the status line.
    void MoveRows(int dstRow, int srcRow, int n, int left, int right, bool blankVacated);
    // 15. (-1, -1) means whole rows, which also become single width.
    void Erase(int r, int n, int left, int right);
    // 16. Leaves protected cells alone.
    void SelectiveErase(int r, int n, int left, int right);
    // 17-19. Rectangles in screen rows of the current page.
    void FillRect(int top, int left, int bottom, int right, uint16_t ch, uint16_t attr);
    void SetAttributes(int top, int left, int bottom, int right, uint16_t attr);
    void ToggleAttributes(int top, int left, int bottom, int right, uint16_t mask);
    // 20. Overlap-safe on one page.
    void CopyRect(int srcPage, int top, int left, int bottom, int right, int dstPage, int dstTop, int dstLeft);
    // 21. Ignores pages out of range.
    void SwitchPage(int page);
    // 22.
    int CurrentPage() const { return m_page; }
    int HistoryCount() const { return m_count; }
    int Pages() const { return m_pages; }
    int Lines() const { return m_lines; }
    int HistoryCapacity() const { return m_capacity; }
    // 23. (-1, -1) when nothing changed; the status line counts as row Lines().
    void CollectChangedRows(int& first, int& last);
    // 24.
    bool TakeHistoryChanged();
    // 25.
    bool BlinkPresent(int g, int n) const;
    // 26. Column of the match or -1.
    int Find(const uint16_t* pattern, int length, int g, int from, int to, bool forward, bool caseSensitive) const;
    // 27. Low 8 bits of the characters, rows joined by "\n\r".
    std::string Text(int firstRow, int firstColumn, int lastRow, int lastColumn) const;
    // The same rows as UTF-8, right halves of wide characters left out.
    std::string Utf8Text(int firstRow, int firstColumn, int lastRow, int lastColumn) const;

private:
    // Region row of screen row r of the current page.
    int RegionRow(int r) const { return m_page * m_lines + r; }
    // Region row of history line g (0 = oldest).
    int RingRow(int g) const;
    int NextRingRow(int ringRow) const;
    void ReleaseStorage();
    // Last row of the current page with a non-space among its first `columns` characters, or -1.
    int LastNonBlankRow(int columns) const;
    // How many of n rows from r an operation touches: the status line is a single row.
    int RowsFrom(int r, int n) const;
    // Offset of a region row's cells in the storage, through the row's slot.
    size_t CellOffset(int regionRow) const
    {
        return static_cast<size_t>(m_slot[static_cast<size_t>(regionRow)]) * kWidth;
    }
    uint16_t* Chars(int regionRow) { return &m_chars[CellOffset(regionRow)]; }
    uint16_t* Attrs(int regionRow) { return &m_attrs[CellOffset(regionRow)]; }
    const uint16_t* Chars(int regionRow) const { return &m_chars[CellOffset(regionRow)]; }
    const uint16_t* Attrs(int regionRow) const { return &m_attrs[CellOffset(regionRow)]; }
    // Characters / attributes of screen row r, the status line included.
    uint16_t* RowChars(int r) { return r == m_lines ? m_statusChars : Chars(RegionRow(r)); }
    uint16_t* RowAttrs(int r) { return r == m_lines ? m_statusAttrs : Attrs(RegionRow(r)); }
    void MarkChanged(int r)
    {
        if (r == m_lines)
            m_statusChanged = true;
        else
            m_lineWords[RegionRow(r)] |= LINE_CHANGED;
    }
    void MoveWholeRows(int dstRow, int srcRow, int n);
    void PrefetchForWriting(int regionRow) const;
    void ResetSlots();
    // Adds the history line that region row `from` gave its cells to.
    void AdvanceHistory(int from);
    void MoveRowSegments(int dstRow, int srcRow, int n, int left, int right);
    // Blanks columns left..right of n rows from r, keeping their line attribute.
    void BlankColumns(int r, int n, int left, int right);
    template <typename AppendCharacter>
    std::string RowsText(int firstRow, int firstColumn, int lastRow, int lastColumn, AppendCharacter append) const;
    // Blanks n whole page rows from r and makes them single width.
    void EraseWholeRows(int r, int n);
    // The same from region row `first`, on any page.
    void BlankRegionRows(int first, int n);

    std::vector<uint16_t> m_chars;
    std::vector<uint16_t> m_attrs;
    std::vector<uint16_t> m_lineWords;
    std::vector<uint32_t> m_slot;   // storage row of each region row
    uint16_t m_statusChars[kWidth];
    uint16_t m_statusAttrs[kWidth];
    int m_capacity = 0;
    int m_pages = 6;
    int m_lines = 24;
    int m_page = 0;
    int m_start = kPageRows;     // region row of the oldest history line
    int m_write = kPageRows;     // region row the next history line goes to
    int m_count = 0;
    bool m_historyChanged = false;
    bool m_statusChanged = false;
};
