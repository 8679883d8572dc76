#include "session/PrintedLines.h"

#include <algorithm>
#include <iterator>

std::u16string PrintedText(const CScreenBuffer::Row& row, int columns)
{
    std::u16string text;
    if (!row)
        return text;
    std::copy_if(row.chars, row.chars + columns, std::back_inserter(text),
                 [](uint16_t c) { return c != CScreenBuffer::kWideRightHalf; });
    text.erase(text.find_last_not_of(u' ') + 1);
    return text;
}

std::vector<std::u16string> PrintedLines(const CScreenBuffer& screen, int columns, int first, int last)
{
    std::vector<std::u16string> lines;
    last = std::min(last, screen.HistoryCount() + screen.Lines() - 1);
    for (int g = std::max(first, 0); g <= last; ++g)
        lines.push_back(PrintedText(screen.Line(g), columns));
    return lines;
}
