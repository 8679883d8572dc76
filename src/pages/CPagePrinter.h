#pragma once
// Text pages through Qt print support: one document on a QPrinter (a print queue or a PDF
// file), printed a line at a time in the print font. Lines per page = printable height ÷
// cell height; characters per line = printable width ÷ cell width; a longer line goes on over
// as many lines as it needs, and a line beyond the page's last starts the next page.
//
// Threads: the thread that begins the document prints all of it (Qt painting is not shared
// between threads); the QPrinter outlives the document.

#include <QPainter>

#include <string>
#include <string_view>

struct PrintJob;
class QPrinter;

class CPagePrinter {
public:
    static constexpr const char* kCannotSetup = "Cannot setup printer.";
    static constexpr const char* kCannotStart = "Cannot start printer job.";

    // Begins the document in the job's font and with its title; the message that says why it
    // could not, or empty.
    std::string Begin(QPrinter& printer, const PrintJob& job);
    void PrintLine(std::u16string_view text);
    // Ends the document; false when a page could not be started.
    bool End();

    int LinesPerPage() const { return m_linesPerPage; }
    int CharactersPerLine() const { return m_charactersPerLine; }
    int Pages() const { return m_pages; }

private:
    void PrintPiece(std::u16string_view piece);

    QPrinter* m_printer = nullptr;
    QPainter m_painter;
    int m_cellHeight = 1;
    int m_ascent = 0;
    int m_linesPerPage = 1;
    int m_charactersPerLine = 1;
    int m_line = 0;    // the next line's place on the page
    int m_pages = 0;
    bool m_failed = false;
};
