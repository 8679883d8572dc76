#include "pages/CPagePrinter.h"

#include "print/PrintJob.h"

#include <QFont>
#include <QFontMetrics>
#include <QPrinter>

#include <algorithm>

namespace {

QFont PrintFont(const PrintJob& job)
{
    QFont font(QString::fromStdString(job.fontName));
    font.setPointSize(job.fontSize);
    font.setBold(job.fontBold);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

} // namespace

std::string CPagePrinter::Begin(QPrinter& printer, const PrintJob& job)
{
    if (!printer.isValid())
        return kCannotSetup;
    printer.setDocName(QString::fromStdString(job.title));
    if (!m_painter.begin(&printer))
        return kCannotStart;
    m_printer = &printer;
    m_painter.setFont(PrintFont(job));
    const QFontMetrics metrics = m_painter.fontMetrics();
    m_cellHeight = std::max(1, metrics.height());
    m_ascent = metrics.ascent();
    const QRect page = m_painter.viewport();
    m_linesPerPage = std::max(1, page.height() / m_cellHeight);
    m_charactersPerLine = std::max(1, page.width() / std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))));
    m_line = 0;
    m_pages = 1;
    m_failed = false;
    return {};
}

void CPagePrinter::PrintLine(std::u16string_view text)
{
    do {
        const std::u16string_view piece = text.substr(0, static_cast<size_t>(m_charactersPerLine));
        PrintPiece(piece);
        text.remove_prefix(piece.size());
    } while (!text.empty());
}

void CPagePrinter::PrintPiece(std::u16string_view piece)
{
    if (m_line == m_linesPerPage) {
        m_failed = m_failed || !m_printer->newPage();
        ++m_pages;
        m_line = 0;
    }
    m_painter.drawText(QPoint(0, m_line * m_cellHeight + m_ascent),
                       QString::fromUtf16(piece.data(), static_cast<qsizetype>(piece.size())));
    ++m_line;
}

bool CPagePrinter::End()
{
    m_painter.end();
    return !m_failed;
}
