#include "pages/CQtPageOutput.h"

#include "pages/PrinterChoice.h"

#include <QPrinter>
#include <QPrinterInfo>

CQtPageOutput::CQtPageOutput(PrintJob job, std::string pdfPath) : m_job(std::move(job)), m_pdfPath(std::move(pdfPath))
{
}

CQtPageOutput::~CQtPageOutput()
{
    Close();
}

std::string CQtPageOutput::Open()
{
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!m_pdfPath.empty()) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(QString::fromStdString(m_pdfPath));
    } else {
        m_printer->setPrinterName(m_job.queue.empty() ? QPrinterInfo::defaultPrinterName()
                                                      : QString::fromStdString(m_job.queue));
    }
    ApplyPageSetup(m_job.pageSetup, *m_printer);
    std::string failure = m_pages.Begin(*m_printer, m_job);
    m_open = failure.empty();
    return failure;
}

bool CQtPageOutput::Write(const uint8_t* bytes, size_t n)
{
    for (const uint8_t* end = bytes + n; bytes != end; ++bytes) {
        if (*bytes == '\n') {
            WriteLine(m_line);
            m_line.clear();
        } else if (*bytes >= 0x20) {
            m_line.push_back(*bytes);
        }
    }
    return m_open;
}

bool CQtPageOutput::WriteLine(std::u16string_view text)
{
    if (m_open)
        m_pages.PrintLine(text);
    return m_open;
}

void CQtPageOutput::Close()
{
    if (!m_open)
        return;
    if (!m_line.empty())
        WriteLine(m_line);
    m_line.clear();
    m_pages.End();
    m_open = false;
}
