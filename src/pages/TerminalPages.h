#pragma once
// Printing a terminal's lines as pages (Print Page, Print Selection, Print All, and the
// command-line print): the lines as the screen shows them, through a CPagePrinter. Called with
// the session's state held (the caller's lock), on the thread that prints the document.

#include "terminal/CScreenBuffer.h"

#include <string>

class CPagePrinter;

// A row's first `columns` characters as printed: the right halves of wide characters are no
// characters of their own, and trailing blanks are dropped.
std::u16string PrintedText(const CScreenBuffer::Row& row, int columns);

// Global lines first..last (history, then screen) of `columns` characters; first below 0
// becomes 0, last beyond the end the last line.
void PrintScreenLines(CPagePrinter& pages, const CScreenBuffer& screen, int columns, int first, int last);
// Every line: history and screen.
void PrintAllLines(CPagePrinter& pages, const CScreenBuffer& screen, int columns);
