// Pages, the geometry switch, the status line, character protection and rectangular areas.

#include "settings/CSettings.h"
#include "terminal/CVT420Terminal.h"

#include <algorithm>

namespace {

constexpr int kLastColumn = CScreenBuffer::kWidth - 1;
constexpr uint16_t kRenditionBits = ATTR_BOLD | ATTR_UNDERLINE | ATTR_BLINK | ATTR_REVERSE;

// Lines per page and the page count that goes with it.
constexpr std::pair<int, int> kLinePages[] = {{24, 6}, {25, 5}, {36, 4}, {48, 3}, {72, 2}, {144, 1}};

} // namespace

int CVT420Terminal::PagesForLines(int lines)
{
    for (const auto& [l, pages] : kLinePages)
        if (l == lines)
            return pages;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Pages and geometry

void CVT420Terminal::GoToPage(int64_t oneBasedPage)
{
    if (oneBasedPage >= 1 && oneBasedPage <= m_pages)
        m_screen.SwitchPage(static_cast<int>(oneBasedPage - 1));
}

void CVT420Terminal::DoPagePositionAbsolute(const CParams& params)
{
    GoToPage(params.Param(0, 0));
}

void CVT420Terminal::DoPagePositionForward(const CParams& params)
{
    GoToPage(int64_t{m_screen.CurrentPage()} + 1 + CountParam(params));
}

void CVT420Terminal::DoPagePositionBackward(const CParams& params)
{
    GoToPage(int64_t{m_screen.CurrentPage()} + 1 - CountParam(params));
}

void CVT420Terminal::DoNextPage(const CParams& params)
{
    DoPagePositionForward(params);
    SetCursor(0, 0);
}

void CVT420Terminal::DoPrecedingPage(const CParams& params)
{
    DoPagePositionBackward(params);
    SetCursor(0, 0);
}

void CVT420Terminal::DoSetColumnsPerPage(const CParams& params)
{
    SwitchGeometry(-1, params.Param(0, m_columns));
}

void CVT420Terminal::DoSetLinesPerPage(const CParams& params)
{
    SwitchGeometry(params.Param(0, m_lines), -1);
}

// Lines or columns below 0 mean "keep the current value".
void CVT420Terminal::SwitchGeometry(int lines, int columns)
{
    if (lines < 0)
        lines = m_lines;
    if (columns < 0)
        columns = m_columns;
    if (lines == m_lines && columns == m_columns)
        return;
    const int pages = PagesForLines(lines);
    if ((columns != 80 && columns != 132) || pages == 0)
        return;
    m_lines = lines;
    m_columns = columns;
    m_pages = pages;
    SetSetting(Setting::Pages, pages);
    SetSetting(Setting::Lines, lines);
    SetSetting(Setting::Columns, columns);
    LeaveStatusLine();
    ResetMargins();
    m_row = m_column = 0;
    m_wrapPending = false;
    m_screen.ClearPages();
    m_screen.SetGeometry(pages, lines);
    BringCursorInside();
    m_host.SettingsChanged(CHANGE_FONTS | CHANGE_LAYOUT | CHANGE_REPAINT | CHANGE_CARET);
    m_host.ScreenSizeChanged(columns, lines);
}

// ---------------------------------------------------------------------------------------
// Status line

void CVT420Terminal::DoSelectStatusDisplayType(const CParams& params)
{
    const int32_t wanted = params.Param(0, 1) == 2 ? 1 : 0;
    if (wanted == GetSetting(Setting::StatusLine))
        return;
    SetSetting(Setting::StatusLine, wanted);
    if (wanted) {
        EraseStatusLine(0, kLastColumn);
        m_statusColumn = 0;
    } else {
        LeaveStatusLine();
    }
    m_host.SettingsChanged(CHANGE_LAYOUT);
}

void CVT420Terminal::DoSelectActiveStatusDisplay(const CParams& params)
{
    if (params.Param(0, 0) == 1 && GetSetting(Setting::StatusLine) == 1)
        MoveToStatusLine();
    else
        LeaveStatusLine();
}

void CVT420Terminal::MoveToStatusLine()
{
    if (m_onStatusLine)
        return;
    m_mainRow = m_row;
    m_mainColumn = m_column;
    m_row = m_lines;
    m_column = m_statusColumn;
    m_onStatusLine = true;
    m_wrapPending = false;
}

void CVT420Terminal::LeaveStatusLine()
{
    if (!m_onStatusLine)
        return;
    m_statusColumn = m_column;
    m_row = m_mainRow;
    m_column = m_mainColumn;
    m_onStatusLine = false;
    m_wrapPending = false;
}

// ---------------------------------------------------------------------------------------
// Character protection and selective erase

void CVT420Terminal::DoSelectCharacterProtection(const CParams& params)
{
    if (params.Param(0, 0) == 1)
        m_attr |= ATTR_PROTECTED;
    else
        m_attr &= ~ATTR_PROTECTED;
}

void CVT420Terminal::DoSelectiveEraseInDisplay(const CParams& params)
{
    const int32_t mode = params.Param(0, 0);
    if (m_onStatusLine) {
        m_screen.SelectiveErase(m_lines, 1, mode == 0 ? m_column : 0, mode == 1 ? m_column : kLastColumn);
        return;
    }
    if (mode == 0) {
        m_screen.SelectiveErase(m_row, 1, m_column, m_columns - 1);
        if (m_row + 1 < m_lines)
            m_screen.SelectiveErase(m_row + 1, m_lines - m_row - 1, 0, kLastColumn);
    } else if (mode == 1) {
        if (m_row > 0)
            m_screen.SelectiveErase(0, m_row, 0, kLastColumn);
        m_screen.SelectiveErase(m_row, 1, 0, m_column);
    } else {
        m_screen.SelectiveErase(0, m_lines, 0, kLastColumn);
    }
}

void CVT420Terminal::DoSelectiveEraseInLine(const CParams& params)
{
    const int32_t mode = params.Param(0, 0);
    m_screen.SelectiveErase(m_row, 1, mode == 0 ? m_column : 0, mode == 1 ? m_column : m_columns - 1);
}

// ---------------------------------------------------------------------------------------
// Rectangular areas

// The rectangle given by parameters k..k+3, one-based on the page, clamped to the screen.
CVT420Terminal::Rect CVT420Terminal::RectangleAt(const CParams& params, int k) const
{
    Rect r;
    r.top = std::max(params.Param(k, m_top + 1) - 1, 0);
    r.left = std::max(params.Param(k + 1, m_left + 1) - 1, 0);
    r.bottom = std::min(params.Param(k + 2, m_bottom + 1) - 1, m_lines - 1);
    r.right = std::min(params.Param(k + 3, m_right + 1) - 1, m_columns - 1);
    return r;
}

void CVT420Terminal::DoSelectiveEraseRectangle(const CParams& params)
{
    const Rect r = RectangleAt(params, 0);
    if (!r.Empty())
        m_screen.SelectiveErase(r.top, r.bottom - r.top + 1, r.left, r.right);
}

void CVT420Terminal::DoEraseRectangle(const CParams& params)
{
    const Rect r = RectangleAt(params, 0);
    if (!r.Empty())
        m_screen.Erase(r.top, r.bottom - r.top + 1, r.left, r.right);
}

void CVT420Terminal::DoFillRectangle(const CParams& params)
{
    const auto ch = static_cast<uint16_t>(params.Param(0, 0x20));
    const Rect r = RectangleAt(params, 1);
    if (!r.Empty())
        m_screen.FillRect(r.top, r.left, r.bottom, r.right, ch, m_attr);
}

// Calls op(top, left, bottom, right) for each block of affected cells: the rectangle itself,
// or, with the stream extent, the character positions from its start to its end.
template <typename BlockOp>
void CVT420Terminal::ForAffectedCells(const Rect& r, BlockOp op)
{
    if (m_rectangleExtent || r.top == r.bottom) {
        if (!r.Empty())
            op(r.top, r.left, r.bottom, r.right);
        return;
    }
    if (r.top > r.bottom)
        return;
    if (r.left <= m_right)
        op(r.top, r.left, r.top, m_right);
    if (r.bottom - r.top > 1)
        op(r.top + 1, m_left, r.bottom - 1, m_right);
    if (m_left <= r.right)
        op(r.bottom, m_left, r.bottom, r.right);
}

void CVT420Terminal::DoChangeAttributesInRectangle(const CParams& params)
{
    const uint16_t attr = RenditionsFrom(params, 4, ATTR_DEFAULT);
    ForAffectedCells(RectangleAt(params, 0), [this, attr](int top, int left, int bottom, int right) {
        m_screen.SetAttributes(top, left, bottom, right, attr);
    });
}

void CVT420Terminal::DoReverseAttributesInRectangle(const CParams& params)
{
    const auto mask = static_cast<uint16_t>(RenditionsFrom(params, 4, 0) & kRenditionBits);
    ForAffectedCells(RectangleAt(params, 0), [this, mask](int top, int left, int bottom, int right) {
        m_screen.ToggleAttributes(top, left, bottom, right, mask);
    });
}

void CVT420Terminal::DoCopyRectangle(const CParams& params)
{
    const Rect source = RectangleAt(params, 0);
    const int currentPage = m_screen.CurrentPage() + 1;
    const int32_t sourcePage = params.Param(4, currentPage);
    const int32_t destinationPage = params.Param(7, currentPage);
    if (source.Empty() || sourcePage < 1 || sourcePage > m_pages || destinationPage < 1 || destinationPage > m_pages)
        return;
    const int top = std::max(params.Param(5, m_top + 1) - 1, 0);
    const int left = std::max(params.Param(6, m_left + 1) - 1, 0);
    if (top >= m_lines || left >= m_columns)
        return;
    // The part of the destination outside the page's rows or the screen's columns is dropped.
    const int height = std::min(source.bottom - source.top + 1, m_lines - top);
    const int width = std::min(source.right - source.left + 1, m_columns - left);
    m_screen.CopyRect(sourcePage - 1, source.top, source.left, source.top + height - 1, source.left + width - 1,
                      destinationPage - 1, top, left);
}

void CVT420Terminal::DoSelectAttributeChangeExtent(const CParams& params)
{
    m_rectangleExtent = params.Param(0, 0) == 2;
}
