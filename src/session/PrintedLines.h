#pragma once
// The text of screen and history lines as printing takes it. Called with the session's state
// held, since it reads the screen buffer.

#include "terminal/CScreenBuffer.h"

#include <string>
#include <vector>

// A row's first `columns` characters: the right halves of wide characters are no characters of
// their own, and trailing blanks are dropped.
std::u16string PrintedText(const CScreenBuffer::Row& row, int columns);

// Global lines first..last (history, then screen); first below 0 becomes 0, last beyond the
// end the last line.
std::vector<std::u16string> PrintedLines(const CScreenBuffer& screen, int columns, int first, int last);
