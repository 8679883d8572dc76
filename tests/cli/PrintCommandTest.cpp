// brindlark-cli print --pdf: the replayed terminal's history and screen as pages, read back
// from the PDF by position with pdftotext -bbox.

#include "PdfText.h"
#include "RunProcess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct Printed {
    std::string report;   // the command's JSON
    PageLines pages;
};

Printed Print(const std::string& hostOutput, const std::string& settings)
{
    TempFolder folder;
    std::ofstream(folder / "host.txt", std::ios::binary) << hostOutput;
    const ProcessResult run = RunProcess(std::string(BRINDLARK_CLI) + " print --pdf " + (folder / "out.pdf") + " " +
                                         settings + " " + (folder / "host.txt"));
    EXPECT_EQ(run.status, 0) << run.err;
    return {run.out, ReadPdfLines(folder / "out.pdf")};
}

std::string Numbered(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "line %03d", n);
    return text;
}

} // namespace

// 12-point type gives 60 lines on the page: line 61 starts page 2, every line once and in order
// (history first, then the screen, whose empty rows stay empty lines).
TEST(PrintCommand, PagesHoldLinesPerPageLinesInOrder)
{
    std::string host;
    for (int n = 1; n <= 130; ++n)
        host += Numbered(n) + "\r\n";
    const Printed printed = Print(host, "--set PrintFontSize=12");
    EXPECT_NE(printed.report.find("\"linesPerPage\":60"), std::string::npos) << printed.report;
    ASSERT_EQ(printed.pages.size(), 3u);
    std::vector<std::string> lines;
    for (const auto& page : printed.pages)
        lines.insert(lines.end(), page.begin(), page.end());
    std::vector<std::string> expected;
    for (int n = 1; n <= 130; ++n)
        expected.push_back(Numbered(n));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(printed.pages[0].size(), 60u);
    EXPECT_EQ(printed.pages[1].front(), Numbered(61));
    EXPECT_EQ(printed.pages[2].front(), Numbered(121));
}

// A line longer than the page is wide goes on over the next line; DEC line drawing and
// national characters print as the screen shows them.
TEST(PrintCommand, LongLinesWrapAndCharacterSetsPrintAsShown)
{
    const std::string wide(132, 'w');
    const Printed printed = Print("\x1b(0lqqk\x1b(B \x1b(A#\x1b)0\x0eqx\x0f end\r\n" + wide + "\r\nlast",
                                  "--set Columns=132 --set PrintFontSize=12");
    EXPECT_NE(printed.report.find("\"charactersPerLine\":79"), std::string::npos) << printed.report;
    ASSERT_FALSE(printed.pages.empty());
    const std::vector<std::string> expected = {"┌──┐ £─│ end", std::string(79, 'w'), std::string(53, 'w'), "last"};
    EXPECT_EQ(printed.pages[0], expected);
}
