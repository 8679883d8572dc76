#pragma once
// Page output of a printer job through Qt print support: to the job's print queue (the
// system's default when it names none) or, for "Print to PDF" and the tests, into a PDF file.
// Lines come whole (auto print, page printing) or as the printer controller's bytes: a line
// feed ends a line, other control bytes are dropped, and the bytes from 32 up are Latin-1
// characters. Lives on the printer channel's worker thread (Qt paints on a printer from any
// one thread).

#include "pages/CPagePrinter.h"
#include "print/IPrinterOutput.h"
#include "print/PrintJob.h"

#include <memory>
#include <string>

class QPrinter;

class CQtPageOutput : public IPrinterOutput {
public:
    // `pdfPath` empty: the job's queue.
    CQtPageOutput(PrintJob job, std::string pdfPath);
    ~CQtPageOutput() override;

    std::string Open() override;
    bool Write(const uint8_t* bytes, size_t n) override;
    bool WriteLine(std::u16string_view text) override;
    void Close() override;

private:
    const PrintJob m_job;
    const std::string m_pdfPath;
    std::unique_ptr<QPrinter> m_printer;
    CPagePrinter m_pages;
    std::u16string m_line;   // the printer controller's unfinished line
    bool m_open = false;
};
