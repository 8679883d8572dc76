#include "pages/TerminalPages.h"

#include "pages/CPagePrinter.h"

#include <algorithm>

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

void PrintScreenLines(CPagePrinter& pages, const CScreenBuffer& screen, int columns, int first, int last)
{
    last = std::min(last, screen.HistoryCount() + screen.Lines() - 1);
    for (int g = std::max(first, 0); g <= last; ++g)
        pages.PrintLine(PrintedText(screen.Line(g), columns));
}

void PrintAllLines(CPagePrinter& pages, const CScreenBuffer& screen, int columns)
{
    PrintScreenLines(pages, screen, columns, 0, screen.HistoryCount() + screen.Lines() - 1);
}
