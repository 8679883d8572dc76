// A session's page printing into PDF files: auto print under a flood of lines, the commands'
// page documents, and the printer controller's page kind.

#include "HangGuard.h"
#include "PdfText.h"
#include "SessionFixture.h"
#include "TempFolder.h"

#include "pages/CQtPageOutput.h"
#include "pages/PrinterChoice.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string Numbered(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "line %05d", n);
    return text;
}

std::vector<std::string> AllLines(const PageLines& pages)
{
    std::vector<std::string> lines;
    for (const auto& page : pages)
        lines.insert(lines.end(), page.begin(), page.end());
    return lines;
}

// A connected session whose page jobs are written to numbered PDF files in a fresh folder.
class PagePrinting : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "PagePrintingTest";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }

    void SetUp() override
    {
        session.doc.Printer().SetPageOutputs([this](const PrintJob& job) {
            return std::make_unique<CQtPageOutput>(job, folder / ("job" + std::to_string(++m_jobs) + ".pdf"));
        });
        ASSERT_TRUE(session.Open(kTestHostType, {{Setting::PrintFontSize, 12}}));
        ASSERT_TRUE(session.Test()->Receiving().Wait(kPatience));
    }

    void HostSends(const std::string& bytes)
    {
        session.Test()->HostSends(bytes);
        ASSERT_TRUE(session.WaitIdle());
    }

    // The pages of job n (from 1), once the channel has done all it was given.
    PageLines Job(int n)
    {
        EXPECT_TRUE(session.doc.Printer().WaitUntilIdle(kPatience));
        return ReadPdfLines(folder / ("job" + std::to_string(n) + ".pdf"));
    }

    HangGuard guard{"page printing"};
    TempFolder folder;
    SessionFixture session;

private:
    int m_jobs = 0;   // the channel's worker only
};

} // namespace

// Each line feed prints the line the cursor leaves; 60 lines fill a page. The flood goes to
// the channel's queue, not through the printing, and no line is lost.
TEST_F(PagePrinting, AutoPrintUnderAFloodPrintsEveryLineOnce)
{
    constexpr int kLines = 3000;
    HostSends("\x1b[?5i");
    std::string flood;
    for (int n = 1; n <= kLines; ++n)
        flood += Numbered(n) + "\r\n";
    for (size_t at = 0; at < flood.size(); at += 4096)
        session.Test()->HostSends(flood.substr(at, 4096));
    HostSends("\x1b[?4i");
    const PageLines pages = Job(1);
    std::vector<std::string> expected;
    for (int n = 1; n <= kLines; ++n)
        expected.push_back(Numbered(n));
    EXPECT_EQ(AllLines(pages), expected);
    ASSERT_EQ(pages.size(), static_cast<size_t>(kLines / 60));
    EXPECT_EQ(pages[1].front(), Numbered(61));
}

// Print Page, the host's print screen and print cursor line, and Print All with history.
TEST_F(PagePrinting, CommandsPrintTheirLines)
{
    HostSends("first\r\nsecond\r\nthird\x1b[A");
    session.doc.PrintLines(0, session.doc.TotalLines() - 1);
    EXPECT_EQ(AllLines(Job(1)), (std::vector<std::string>{"first", "second", "third"}));
    HostSends("\x1b[?1i");
    EXPECT_EQ(AllLines(Job(2)), (std::vector<std::string>{"second"}));
    HostSends("\x1b[i");
    EXPECT_EQ(AllLines(Job(3)), (std::vector<std::string>{"first", "second", "third"}));
}

// Printing Mode starts auto print as the host's CSI ? 5 i does, and stops it again.
TEST_F(PagePrinting, PrintingModeTogglesAutoPrint)
{
    session.doc.TogglePrintingMode();
    EXPECT_EQ(session.doc.TryPrintMode(), CVT420Terminal::PRINT_AUTO);
    HostSends("one\r\ntwo\r\n");
    session.doc.TogglePrintingMode();
    EXPECT_EQ(session.doc.TryPrintMode(), CVT420Terminal::PRINT_IDLE);
    HostSends("three\r\n");
    EXPECT_EQ(AllLines(Job(1)), (std::vector<std::string>{"one", "two"}));
}

// Print Setup's choice goes into the settings, the layout within "PrinterParam"'s fixed size,
// comes back into a printer, and lays out the session's page documents.
TEST_F(PagePrinting, PrintSetupChoiceLaysOutThePages)
{
    const QPageLayout a5Landscape(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(10, 12, 14, 16),
                                  QPageLayout::Millimeter);
    QPrinter chosen(QPrinter::HighResolution);
    chosen.setOutputFormat(QPrinter::PdfFormat);
    chosen.setPageLayout(a5Landscape);
    CSettings choice;
    StorePrinterChoice(chosen, choice);
    EXPECT_EQ(choice.GetInt(Setting::DefaultPrinter), 0);
    EXPECT_EQ(choice.BytesLength(Setting::PrinterParam), 148u);

    QPrinter restored(QPrinter::HighResolution);
    restored.setOutputFormat(QPrinter::PdfFormat);
    RestorePrinterChoice(choice, restored);
    EXPECT_TRUE(restored.pageLayout().isEquivalentTo(a5Landscape));

    // A record this program did not write (a new session's zeros) changes nothing.
    QPrinter untouched(QPrinter::HighResolution);
    untouched.setOutputFormat(QPrinter::PdfFormat);
    const QPageLayout before = untouched.pageLayout();
    EXPECT_FALSE(ApplyPageSetup(std::vector<uint8_t>(148, 0), untouched));
    EXPECT_TRUE(untouched.pageLayout().isEquivalentTo(before));

    {
        const std::lock_guard lock(session.doc.StateLock());
        session.doc.Settings().SetBytes(Setting::PrinterParam, choice.GetBytes(Setting::PrinterParam), 148);
    }
    std::string lines;
    for (int n = 1; n <= 40; ++n)
        lines += Numbered(n) + "\r\n";
    HostSends(lines);
    session.doc.PrintLines(0, session.doc.TotalLines() - 1);
    const PageLines pages = Job(1);
    ASSERT_GE(pages.size(), 2u);   // A4 portrait holds 60 lines; A5 landscape fewer than 40
    EXPECT_EQ(AllLines(pages).front(), Numbered(1));
}

// The printer controller's page kind: lines end at line feeds, control bytes (the form feed
// "FFNeeded" asks of the other kinds too) are dropped.
TEST_F(PagePrinting, PrinterControllerPagesPrintLinesWithoutFormFeed)
{
    {
        const std::lock_guard lock(session.doc.StateLock());
        session.doc.Settings().SetInt(Setting::PrintTo, PrintJob::PAGES);
        session.doc.Settings().SetInt(Setting::FFNeeded, 1);
        session.doc.Settings().SetInt(Setting::JobTimeout, 0);
    }
    HostSends("\x1b[5iab\r\ncd\x07" "e\x1b[4iscreen");
    EXPECT_EQ(AllLines(Job(1)), (std::vector<std::string>{"ab", "cde"}));
    EXPECT_TRUE(session.prompt.Shown().empty());
}

// The settings sheet's print state: transparent printing chosen by the user sends the host's
// bytes to the printer until the user chooses another state; then they show again.
TEST_F(PagePrinting, PrintStateChosenByTheUser)
{
    {
        const std::lock_guard lock(session.doc.StateLock());
        session.doc.Settings().SetInt(Setting::PrintTo, PrintJob::PAGES);
        session.doc.Settings().SetInt(Setting::JobTimeout, 0);
    }
    session.doc.SetPrintState(CVT420Terminal::PRINT_CONTROLLER);
    HostSends("to the printer\r\n");
    session.doc.SetPrintState(CVT420Terminal::PRINT_AUTO);
    EXPECT_EQ(session.doc.PrintMode(), CVT420Terminal::PRINT_AUTO);
    HostSends("on screen\r\n");
    session.doc.SetPrintState(CVT420Terminal::PRINT_IDLE);
    EXPECT_EQ(AllLines(Job(1)), (std::vector<std::string>{"to the printer"}));
    EXPECT_EQ(AllLines(Job(2)), (std::vector<std::string>{"on screen"}));
    EXPECT_EQ(session.Row(0), "on screen");
}
