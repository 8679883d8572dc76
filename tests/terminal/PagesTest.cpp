// Pages, the geometry switch, the status line, character protection with selective erase,
// the rectangular-area functions and device control strings, driven through the terminal's
// byte-stream entry.

#include "TerminalFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Requests = std::vector<std::string>;

int CurrentPage(const TerminalFixture& t)
{
    // Zero-based index of the page now shown.
    return t.terminal->Screen().CurrentPage();
}

// One character per cell of columns 0..width-1 of row r: '#' where the attribute is `marked`,
// '.' where it is the default, '?' for anything else.
std::string AttrMap(const TerminalFixture& t, int r, int width, uint16_t marked)
{
    std::string map;
    for (int c = 0; c < width; ++c) {
        const uint16_t a = t.Attr(r, c);
        // marked is tested before the default, so if marked equals ATTR_DEFAULT, default cells map
        // to '#'.
        map += a == marked ? '#' : a == ATTR_DEFAULT ? '.' : '?';
    }
    return map;
}

// "." repeated, with '#' on columns first..last.
std::string Marked(int width, int first, int last)
{
    std::string map(width, '.');
    // With last below first the loop never runs, so Marked(80, 0, -1) is an all-dot map.
    for (int c = first; c <= last; ++c)
        map[c] = '#';
    return map;
}

// Records what the views are told.
struct ViewHost : CRecordingHost {
    // Each flag word is kept in order, so tests can count notifications as well as inspect them.
    void SettingsChanged(uint32_t flags) override { changes.push_back(flags); }
    void RepaintAll() override { ++repaints; }
    void RepaintRows(int first, int last) override { rows.emplace_back(first, last); }
    std::vector<uint32_t> changes;
    int repaints = 0;
    std::vector<std::pair<int, int>> rows;
};

// Used with a bare CVT420Terminal and a ViewHost instead of a fixture; the decoded notation is
// handed over as one received block.
void Receive(CVT420Terminal& terminal, std::string_view notation)
{
    const std::string bytes = *DecodeKeyString(notation);
    terminal.Receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// ---------------------------------------------------------------------------------------
// Pages

TEST(Pages, EachPageKeepsItsOwnContents)
{
    TerminalFixture t;
    // first is written on page 1, and the cursor (0, 5) goes along to page 3. Later, <ESC>[7 P
    // names a page past the last of six and changes nothing, so third stays on page 3.
    t.Feed("first<ESC>[3 P");
    EXPECT_EQ(CurrentPage(t), 2);
    EXPECT_EQ(t.Row(0), "");
    EXPECT_EQ(t.Cursor(), std::make_pair(0, 5));
    t.Feed("<CR>third<ESC>[7 P");
    EXPECT_EQ(CurrentPage(t), 2);
    t.Feed("<ESC>[1 P");
    EXPECT_EQ(t.Row(0), "first");
    t.Feed("<ESC>[3 P");
    EXPECT_EQ(t.Row(0), "third");
}

struct PageCase {
    const char* name;
    TerminalFixture::IntSettings settings;
    int startPage;   // one-based
    const char* input;
    int page;        // zero-based
    // Zero-based (row, column) expected afterwards.
    std::pair<int, int> cursor;
};

// Every case first moves to startPage and puts the cursor at <ESC>[6;7H, which is the kept
// position. Moves that would leave pages 1..6, an absolute move with zero or no parameter, and
// huge counts change nothing. U and V home the cursor even then, and to the page corner in origin
// mode. Without the space, 3P deletes characters and leaves the page alone.
TEST(Pages, Movement)
{
    const std::pair<int, int> kept{5, 6};
    const std::pair<int, int> home{0, 0};
    const PageCase cases[] = {
        {"AbsoluteKeepsCursor", {}, 1, "<ESC>[4 P", 3, kept},
        {"AbsoluteLast", {}, 1, "<ESC>[6 P", 5, kept},
        {"AbsoluteBeyondLast", {}, 3, "<ESC>[7 P", 2, kept},
        {"AbsoluteZero", {}, 3, "<ESC>[0 P", 2, kept},
        {"AbsoluteWithoutParameter", {}, 3, "<ESC>[ P", 2, kept},
        {"AbsoluteOnFivePages", {{Setting::Lines, 25}}, 1, "<ESC>[5 P<ESC>[6 P", 4, kept},
        {"ForwardDefaultOne", {}, 2, "<ESC>[ Q", 2, kept},
        {"ForwardTwo", {}, 2, "<ESC>[2 Q", 3, kept},
        {"ForwardToLast", {}, 5, "<ESC>[1 Q", 5, kept},
        {"ForwardPastLast", {}, 5, "<ESC>[2 Q", 4, kept},
        {"BackwardDefaultOne", {}, 3, "<ESC>[ R", 1, kept},
        {"BackwardToFirst", {}, 3, "<ESC>[2 R", 0, kept},
        {"BackwardPastFirst", {}, 3, "<ESC>[3 R", 2, kept},
        {"HugeCounts", {}, 3, "<ESC>[99999999999 Q<ESC>[99999999999 R", 2, kept},
        {"NextPageHomes", {}, 2, "<ESC>[U", 2, home},
        {"NextPagePastLastStillHomes", {}, 5, "<ESC>[2U", 4, home},
        {"PrecedingPage", {}, 4, "<ESC>[2V", 1, home},
        {"PrecedingPastFirstStillHomes", {}, 1, "<ESC>[V", 0, home},
        {"NextPageHomesToPageCornerInOriginMode", {}, 1, "<ESC>[5;20r<ESC>[?6h<ESC>[6;7H<ESC>[U", 1, home},
        {"WithoutSpaceIsDeleteCharacters", {}, 2, "<ESC>[3P", 1, kept},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture t(c.settings);
        t.Feed("<ESC>[" + std::to_string(c.startPage) + " P<ESC>[6;7H");
        t.Feed(c.input);
        EXPECT_EQ(CurrentPage(t), c.page);
        EXPECT_EQ(t.Cursor(), c.cursor);
    }
}

// The setup selects the stream extent, turns the status line on and puts the cursor there.
// Reset(false) takes the cursor back to the page and brings the rectangle extent back. So rows
// 1..2, columns 2..3 with underline mark exactly zero-based columns 1..2 of rows 0 and 1.
TEST(Pages, ResetTurnsTheRectangleExtentOnAndLeavesTheStatusLine)
{
    TerminalFixture t;
    t.Feed("<ESC>[0*x<ESC>[2$~<ESC>[1$}");
    t.terminal->Reset(false);
    EXPECT_FALSE(t.terminal->OnStatusLine());
    EXPECT_LT(t.terminal->CursorRow(), 24);
    t.Feed("<ESC>[1;2;2;3;4$r");
    EXPECT_EQ(AttrMap(t, 0, 80, 0x0702), Marked(80, 1, 2));
    EXPECT_EQ(AttrMap(t, 1, 80, 0x0702), Marked(80, 1, 2));
}

// Page 4 still exists after the reset. Once Lines is 72, only two pages exist, and the reset falls
// back to page 0.
TEST(Pages, ResetKeepsThePageThatStillExists)
{
    TerminalFixture t;
    t.Feed("<ESC>[4 P");
    t.terminal->Reset(false);
    EXPECT_EQ(CurrentPage(t), 3);
    t.settings.SetInt(Setting::Lines, 72);
    t.terminal->Reset(false);
    EXPECT_EQ(CurrentPage(t), 0);
    EXPECT_EQ(t.terminal->Screen().Pages(), 2);
}

TEST(Pages, SwitchingRepaintsTheWholePage)
{
    CSettings settings;
    ViewHost host;
    CVT420Terminal terminal(settings, host);
    // An empty block, then the log is cleared, so only ranges caused by the sequences below are
    // counted.
    Receive(terminal, "");
    host.rows.clear();
    // None of these changes the page: 7 is past the last, 0 is ignored, and 6 back from page 1
    // passes the first.
    Receive(terminal, "<ESC>[7 P<ESC>[0 P<ESC>[6 R");
    EXPECT_TRUE(host.rows.empty());
    Receive(terminal, "<ESC>[2 P");
    // A real page change repaints rows 0..23 as one range.
    EXPECT_EQ(host.rows, (std::vector<std::pair<int, int>>{{0, 23}}));
}

// ---------------------------------------------------------------------------------------
// Geometry switch

struct GeometryCase {
    const char* name;
    TerminalFixture::IntSettings settings;
    const char* input;
    int lines, pages, columns;   // lines 0: nothing happens
};

// Offered line counts come with these page counts: 24:6, 25:5, 36:4, 48:3, 72:2 and 144:1. Columns
// are 80 or 132, chosen by $| or by private mode 3. Same or unoffered values do nothing. A switch
// clears the page, homes the cursor and resets all margins to the new full page; otherwise the
// text, cursor and margins from the setup stay.
TEST(Geometry, Switch)
{
    const GeometryCase cases[] = {
        {"Lines25", {}, "<ESC>[25t", 25, 5, 80},
        {"Lines36", {}, "<ESC>[36t", 36, 4, 80},
        {"Lines48", {}, "<ESC>[48t", 48, 3, 80},
        {"Lines72", {}, "<ESC>[72t", 72, 2, 80},
        {"Lines144", {}, "<ESC>[144t", 144, 1, 80},
        {"Lines24", {{Setting::Lines, 25}}, "<ESC>[24t", 24, 6, 80},
        {"LinesKeepColumns", {{Setting::Columns, 132}}, "<ESC>[48t", 48, 3, 132},
        {"SameLines", {}, "<ESC>[24t", 0, 0, 0},
        {"DefaultLines", {}, "<ESC>[t", 0, 0, 0},
        {"UnofferedLines", {}, "<ESC>[30t<ESC>[0t<ESC>[143t<ESC>[145t<ESC>[99999999999t", 0, 0, 0},
        {"Columns132", {}, "<ESC>[132$|", 24, 6, 132},
        {"Columns80", {{Setting::Columns, 132}}, "<ESC>[80$|", 24, 6, 80},
        {"SameColumns", {}, "<ESC>[80$|", 0, 0, 0},
        {"DefaultColumns", {{Setting::Columns, 132}}, "<ESC>[$|", 0, 0, 0},
        {"UnofferedColumns", {}, "<ESC>[100$|<ESC>[0$|<ESC>[81$|", 0, 0, 0},
        {"Mode132", {{Setting::Lines, 36}}, "<ESC>[?3h", 36, 4, 132},
        {"Mode80", {{Setting::Columns, 132}}, "<ESC>[?3l", 24, 6, 80},
        {"Mode80On80", {}, "<ESC>[?3l", 0, 0, 0},
        {"Mode132On132", {{Setting::Columns, 132}}, "<ESC>[?3h", 0, 0, 0},
        {"AnsiThreeIsNoMode", {}, "<ESC>[3h", 0, 0, 0},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture t(c.settings);
        const int lines = t.settings.GetInt(Setting::Lines);
        const int pages = t.settings.GetInt(Setting::Pages);
        const int columns = t.settings.GetInt(Setting::Columns);
        // Margins at rows 2..10 and columns 5..30 give zero-based 1, 9, 4 and 29. keep fills row
        // 2, columns 3..6, and leaves the cursor at (2, 7).
        t.Feed("<ESC>[2;10r<ESC>[5;30s<ESC>[3;4Hkeep");
        t.Feed(c.input);
        const bool switched = c.lines != 0;
        const int newLines = switched ? c.lines : lines;
        const int newPages = switched ? c.pages : pages;
        const int newColumns = switched ? c.columns : columns;
        EXPECT_EQ(t.settings.GetInt(Setting::Lines), newLines);
        EXPECT_EQ(t.settings.GetInt(Setting::Pages), newPages);
        EXPECT_EQ(t.settings.GetInt(Setting::Columns), newColumns);
        EXPECT_EQ(t.terminal->Screen().Lines(), newLines);
        EXPECT_EQ(t.terminal->Screen().Pages(), newPages);
        EXPECT_EQ(t.Row(2), switched ? "" : "   keep");
        EXPECT_EQ(t.Cursor(), switched ? std::make_pair(0, 0) : std::make_pair(2, 7));
        const std::vector<int> margins = {t.terminal->TopMargin(), t.terminal->BottomMargin(),
                                          t.terminal->LeftMargin(), t.terminal->RightMargin()};
        const std::vector<int> expectedMargins =
            switched ? std::vector<int>{0, newLines - 1, 0, newColumns - 1} : std::vector<int>{1, 9, 4, 29};
        EXPECT_EQ(margins, expectedMargins);
    }
}

// Changes are checked as masks, so other flag bits may come along. A switch sends one notification
// with both the font and layout bits; no-op switches send none. Turning the status line on twice
// or off twice notifies once each way. A soft-font load with glyph data repaints everything once,
// and an empty one not at all.
TEST(Geometry, ViewsRecomputeLayoutOnlyOnChange)
{
    struct Case {
        const char* input;
        std::vector<uint32_t> changes;
        int repaints;
    };
    const uint32_t geometry = CHANGE_FONTS | CHANGE_LAYOUT;
    const Case cases[] = {
        {"<ESC>[132$|", {geometry}, 0},
        {"<ESC>[80$|<ESC>[24t<ESC>[?3l<ESC>[30t", {}, 0},
        {"<ESC>[2$~<ESC>[2$~<ESC>[0$~<ESC>[1$~", {CHANGE_LAYOUT, CHANGE_LAYOUT}, 0},
        {"<ESC>P1;1;1;0;0;2;0;0{ @???~~~/???~~~<ESC>\\", {}, 1},
        {"<ESC>P1;1;1;0;0;2;0;0{<ESC>\\", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        CSettings settings;
        ViewHost host;
        CVT420Terminal terminal(settings, host);
        // Drops whatever the constructor reported.
        host.changes.clear();
        Receive(terminal, c.input);
        // ASSERT ends the case before the loop can index past changes when the counts differ.
        ASSERT_EQ(host.changes.size(), c.changes.size());
        for (size_t i = 0; i < c.changes.size(); ++i)
            EXPECT_EQ(host.changes[i] & c.changes[i], c.changes[i]) << "change " << i;
        EXPECT_EQ(host.repaints, c.repaints);
    }
}

TEST(Geometry, ClearsEveryPageAndKeepsTheCurrentOne)
{
    TerminalFixture t;
    // Switching to 36 lines keeps page 4 current, since four pages remain, yet page 4 and pages 1
    // and 2 are all blank afterwards.
    t.Feed("one<ESC>[2 Ptwo<ESC>[4 Pfour<ESC>[36t");
    EXPECT_EQ(CurrentPage(t), 3);
    EXPECT_EQ(t.Row(0), "");
    t.Feed("<ESC>[1 P");
    EXPECT_EQ(t.Row(0), "");
    t.Feed("<ESC>[2 P");
    EXPECT_EQ(t.Row(0), "");

    TerminalFixture gone;
    // With 48 lines there are three pages, so page 4 is gone and page 1 becomes current.
    gone.Feed("<ESC>[4 P<ESC>[48t");
    EXPECT_EQ(CurrentPage(gone), 0);
}

// ---------------------------------------------------------------------------------------
// Status line

TEST(StatusLine, TypeAndActiveDisplay)
{
    TerminalFixture t;
    // The status line is row Lines, here 24. <ESC>[1$} moves onto it only once type 2 is selected.
    // Leaving it returns the cursor to the page position held before, (4, 5).
    t.Feed("<ESC>[5;6H<ESC>[1$}");
    EXPECT_FALSE(t.terminal->OnStatusLine());   // there is no status line yet

    t.Feed("<ESC>[2$~<ESC>[1$}abc");
    EXPECT_EQ(t.settings.GetInt(Setting::StatusLine), 1);
    EXPECT_TRUE(t.terminal->OnStatusLine());
    EXPECT_EQ(t.Row(24), "abc");
    EXPECT_EQ(t.Row(4), "");
    EXPECT_EQ(t.Cursor(), std::make_pair(24, 3));

    t.Feed("<ESC>[0$}");
    EXPECT_FALSE(t.terminal->OnStatusLine());
    EXPECT_EQ(t.Cursor(), std::make_pair(4, 5));

    // Selecting the type it already has changes nothing: text and status column stay.
    t.Feed("<ESC>[2$~<ESC>[1$}<ESC>[1$}");
    EXPECT_EQ(t.Cursor(), std::make_pair(24, 3));
    EXPECT_EQ(t.Row(24), "abc");

    // Turning it off takes the cursor back to the page.
    t.Feed("<ESC>[$~");
    EXPECT_EQ(t.settings.GetInt(Setting::StatusLine), 0);
    EXPECT_FALSE(t.terminal->OnStatusLine());
    EXPECT_EQ(t.Cursor(), std::make_pair(4, 5));

    // Turning it on again erases it and starts at column 0.
    t.Feed("<ESC>[2$~<ESC>[$}");
    EXPECT_FALSE(t.terminal->OnStatusLine());
    EXPECT_EQ(t.Row(24), "");
    t.Feed("<ESC>[1$}");
    EXPECT_EQ(t.Cursor(), std::make_pair(24, 0));
}

TEST(StatusLine, OtherTypesTurnItOff)
{
    // Every status-line type but 2 leaves it off.
    for (const char* off : {"<ESC>[0$~", "<ESC>[1$~", "<ESC>[3$~"}) {
        TerminalFixture t;
        t.Feed("<ESC>[2$~<ESC>[1$}");
        t.Feed(off);
        EXPECT_EQ(t.settings.GetInt(Setting::StatusLine), 0) << off;
        EXPECT_FALSE(t.terminal->OnStatusLine()) << off;
    }
}

// On the status line, cursor addressing sets only the column, and vertical moves, index, reverse
// index and next line keep row 24. Next line still goes to column 0, so <ESC>[3C ends at column 3.
// The line feed also brings the column back to 0, so y lands at column 0. Origin mode does not
// shift the column of <ESC>[3;3H. Rows 22 and 23 are untouched, so nothing scrolled.
TEST(StatusLine, PositioningThereChangesOnlyTheColumn)
{
    TerminalFixture t;
    t.Feed("<ESC>[24;1Hbottom<ESC>[2$~<ESC>[1$}");
    t.Feed("<ESC>[5;10H");
    EXPECT_EQ(t.Cursor(), std::make_pair(24, 9));
    t.Feed("<ESC>[3A<ESC>[9B<ESC>D<ESC>M\\x85<ESC>[3C");
    EXPECT_EQ(t.Cursor(), std::make_pair(24, 3));
    t.Feed("x<LF>y<ESC>[?6h<ESC>[3;3Hz");
    EXPECT_EQ(t.Cursor(), std::make_pair(24, 3));
    EXPECT_EQ(t.Row(24), "y zx");
    EXPECT_EQ(t.Row(23), "bottom");
    EXPECT_EQ(t.Row(22), "");
}

// Keeps only the characters, each narrowed to one byte; bytes, line ends and block ends are
// dropped.
struct TextCapture : ICaptureSink {
    Form CaptureForm() const override { return Form::Text; }
    void CaptureByte(uint8_t) override {}
    void CaptureCharacter(uint16_t c) override { text += static_cast<char>(c); }
    void CaptureNewLine() override {}
    void CaptureBlockEnd() override {}
    std::string text;
};

TEST(StatusLine, TextWrittenThereIsNotCaptured)
{
    TerminalFixture t;
    TextCapture capture;
    t.terminal->SetCapture(&capture);
    t.Feed("ab<ESC>[2$~<ESC>[1$}status<ESC>[0$}cd");
    // Only the page text reached the capture; status did not.
    EXPECT_EQ(capture.text, "abcd");
    EXPECT_EQ(t.Row(24), "status");
    // capture is declared after t and so is destroyed first; detaching here keeps the terminal
    // from holding its pointer after that.
    t.terminal->SetCapture(nullptr);
}

// ---------------------------------------------------------------------------------------
// Character protection and selective erase

struct EraseCase {
    const char* name;
    const char* input;
    std::vector<std::string> rows;   // rows 0..2 afterwards
};

// Selective erases (?J, ?K and ${) keep the protected CD and blank the rest. Values other than 0,
// 1 and 2 erase the whole display or line. Row drops trailing blanks, so an erased ef leaves
// nothing. The plain erases J, K, X and $z clear protected cells too.
TEST(Protection, SelectiveErase)
{
    // Each row: "ab", protected "CD", "ef"; each row ends protection with another value.
    const char* const setup = "ab<ESC>[1\"qCD<ESC>[0\"qef<CR><LF>ab<ESC>[1\"qCD<ESC>[\"qef<CR><LF>"
                              "ab<ESC>[1\"qCD<ESC>[2\"qef";
    const std::string all = "abCDef";
    const EraseCase cases[] = {
        {"DisplayBelow", "<ESC>[2;4H<ESC>[?J", {all, "abCD", "  CD"}},
        {"DisplayAbove", "<ESC>[2;5H<ESC>[?1J", {"  CD", "  CD f", all}},
        {"DisplayAll", "<ESC>[2;5H<ESC>[?2J", {"  CD", "  CD", "  CD"}},
        {"DisplayOtherValue", "<ESC>[?9J", {"  CD", "  CD", "  CD"}},
        {"LineRight", "<ESC>[2;5H<ESC>[?0K", {all, "abCD", all}},
        {"LineLeft", "<ESC>[2;5H<ESC>[?1K", {all, "  CD f", all}},
        {"LineAll", "<ESC>[2;5H<ESC>[?2K", {all, "  CD", all}},
        {"LineOtherValue", "<ESC>[2;5H<ESC>[?7K", {all, "  CD", all}},
        {"Rectangle", "<ESC>[2;2;3;5${", {all, "a CD f", "a CD f"}},
        {"RectangleDefaultsToMargins", "<ESC>[2;3r<ESC>[2;5s<ESC>[${", {all, "a CD f", "a CD f"}},
        {"RectangleIgnoresExtent", "<ESC>[0*x<ESC>[2;2;3;5${", {all, "a CD f", "a CD f"}},
        {"EraseInDisplayIgnoresProtection", "<ESC>[2J", {"", "", ""}},
        {"EraseInLineIgnoresProtection", "<ESC>[2;1H<ESC>[2K", {all, "", all}},
        {"EraseCharactersIgnoresProtection", "<ESC>[2;1H<ESC>[9X", {all, "", all}},
        {"EraseRectangleIgnoresProtection", "<ESC>[1;1;3;80$z", {"", "", ""}},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture t;
        t.Feed(setup);
        ASSERT_EQ(t.terminal->CurrentAttribute(), ATTR_DEFAULT);
        t.Feed(c.input);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(t.Row(r), c.rows[r]) << "row " << r;
        // When row 0 was selectively erased, C keeps its protection and the erased cell after D is
        // back to the default.
        if (t.Row(0) == "  CD") {
            EXPECT_EQ(t.Attr(0, 2), ATTR_DEFAULT | ATTR_PROTECTED);
            EXPECT_EQ(t.Attr(0, 4), ATTR_DEFAULT);
        }
    }
}

TEST(Protection, OnlyProtectedTextSurvives)
{
    TerminalFixture t;
    // Only first was written protected; the blanks left by erasing second are dropped by Row.
    t.Feed("<ESC>[1\"qfirst<ESC>[0\"q second<ESC>[?2J");
    EXPECT_EQ(t.Row(0), "first");
}

// ---------------------------------------------------------------------------------------
// Rectangular areas

struct FilledRows {
    // Rows first..last, inclusive, share one text.
    int first, last;
    std::string text;
};

struct FillCase {
    const char* name;
    TerminalFixture::IntSettings settings;
    const char* input;
    std::vector<FilledRows> rows;   // every other row stays blank
};

// Fill and its rectangle parameters at their limits: nothing is ever written outside the
// page (not past the last column, not on the status line, not on the next page).
TEST(Rectangles, FillAndParameterLimits)
{
    // The status line is turned on first, so every case also proves the fill stays off it and off
    // the next page. Parameters are character code, top, left, bottom and right. Omitted values
    // take the margins, and zero top or left counts as 1, but zero bottom or right covers nothing.
    // Values past the page are cut at it, and origin mode does not shift the area.
    const std::string x80(80, 'X');
    const FillCase cases[] = {
        {"Block", {}, "<ESC>[88;1;1;2;2$x", {{0, 1, "XX"}}},
        {"BlockIgnoresExtent", {}, "<ESC>[0*x<ESC>[88;1;5;2;6$x", {{0, 1, "    XX"}}},
        {"DefaultCharacterIsSpace", {}, "abc<ESC>[;1;1;1;2$x", {{0, 0, "  c"}}},
        {"HugeBottomRight", {}, "<ESC>[88;1;1;99999;99999$x", {{0, 23, x80}}},
        {"OverflowingValues", {}, "<ESC>[88;1;1;99999999999;99999999999$x", {{0, 23, x80}}},
        {"ZeroTopAndLeftCountAsOne", {}, "<ESC>[88;0;0;1;1$x", {{0, 0, "X"}}},
        {"ZeroBottomCoversNothing", {}, "<ESC>[88;1;1;0;5$x", {}},
        {"ZeroRightCoversNothing", {}, "<ESC>[88;1;1;5;0$x", {}},
        {"BottomAboveTop", {}, "<ESC>[88;5;1;4;5$x", {}},
        {"TopBelowPage", {}, "<ESC>[88;25;1;30;5$x", {}},
        {"LeftBeyondColumns", {}, "<ESC>[88;1;81;1;132$x", {}},
        {"LastCell", {}, "<ESC>[88;24;80;24;80$x", {{23, 23, std::string(79, ' ') + "X"}}},
        {"OmittedAreMargins", {}, "<ESC>[3;4r<ESC>[5;6s<ESC>[88;;;;$x", {{2, 3, "    XX"}}},
        {"OriginModeDoesNotShift", {}, "<ESC>[3;4r<ESC>[?6h<ESC>[88;1;1;1;1$x", {{0, 0, "X"}}},
        {"LastColumnsOf132", {{Setting::Columns, 132}}, "<ESC>[88;1;130;1;999$x", {{0, 0, std::string(129, ' ') + "XXX"}}},
        {"LastRowOf36Lines", {{Setting::Lines, 36}}, "<ESC>[88;36;1;99;1$x", {{35, 35, "X"}}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture t(c.settings);
        t.Feed("<ESC>[2$~");
        t.Feed(c.input);
        const int lines = t.settings.GetInt(Setting::Lines);
        for (int r = 0; r < lines; ++r) {
            std::string expected;
            for (const FilledRows& filled : c.rows)
                if (r >= filled.first && r <= filled.last)
                    expected = filled.text;
            EXPECT_EQ(t.Row(r), expected) << "row " << r;
            // Decoding the whole buffer row of kWidth cells catches characters stored beyond the
            // columns Row shows.
            EXPECT_EQ(TerminalFixture::Utf8(t.terminal->Screen().ScreenRow(r).chars, CScreenBuffer::kWidth).size(),
                      expected.size()) << "beyond the last column, row " << r;
        }
        // Row lines is the status line.
        EXPECT_EQ(t.Row(lines), "");
        // The next page must still be blank.
        t.Feed("<ESC>[ Q");
        EXPECT_EQ(t.Row(0), "");
    }
}

TEST(Rectangles, FillUsesCodeAndCurrentAttributeUnmapped)
{
    TerminalFixture t;
    // 113 stays q although line drawing is in G0, and 9472 is stored as 0x2500: the code is not
    // mapped through the character sets. Both fills carry the bold, underline and protected flags
    // with the bright white foreground, and the cursor stays home.
    t.Feed("<ESC>[1;4m<ESC>[1\"q<ESC>(0<ESC>[113;1;1;1;2$x<ESC>[9472;2;1;2;1$x");
    EXPECT_EQ(t.Char(0, 0), 'q');
    EXPECT_EQ(t.Char(0, 1), 'q');
    EXPECT_EQ(t.Char(1, 0), 0x2500);
    EXPECT_EQ(t.Attr(0, 0), 0x0F13);
    EXPECT_EQ(t.Attr(1, 0), 0x0F13);   // no line-drawing bit
    EXPECT_EQ(t.Cursor(), std::make_pair(0, 0));
}

TEST(Rectangles, EraseKeepsLineAttributes)
{
    TerminalFixture t;
    // Row 1 is made double width and gets a protected mn at columns 6 and 7. Erasing columns 2..7
    // blanks hijkl and the protected m, and the row keeps its double-width line attribute.
    t.Feed("abcdef<CR><LF>ghijkl<ESC>#6<ESC>[1\"qmn<ESC>[2;2;2;7$z");
    EXPECT_EQ(t.Row(0), "abcdef");
    EXPECT_EQ(t.Row(1), "g      n");
    EXPECT_EQ(t.Attr(1, 6), ATTR_DEFAULT);   // the protected cell too
    EXPECT_EQ(t.terminal->Screen().ScreenRow(1).lineAttribute, LINE_DOUBLE_WIDTH);
}

struct ExtentCase {
    const char* name;
    const char* input;
    std::vector<std::string> maps;   // attribute maps of rows 0..3, 80 columns
};

// Parameter 7 reverses, so changed cells read 0x7008. In the stream extent the first row runs from
// left to the right margin, middle rows are whole, and the last row ends at right. So
// <ESC>[1;5;3;10;7$r marks row 0 from column 4, all of row 1, and row 2 up to column 9. Side
// margins 20..60 bound each row. The end may lie left of the start when the rows differ, and a
// one-row stream acts as a rectangle. Only 2*x brings the rectangle back.
TEST(Rectangles, ChangeAttributesByExtent)
{
    const std::string none = Marked(80, 0, -1);
    const std::string whole = Marked(80, 0, 79);
    const ExtentCase cases[] = {
        {"Rectangle", "<ESC>[1;1;3;10;7$r", {Marked(80, 0, 9), Marked(80, 0, 9), Marked(80, 0, 9), none}},
        {"Stream", "<ESC>[0*x<ESC>[1;5;3;10;7$r", {Marked(80, 4, 79), whole, Marked(80, 0, 9), none}},
        {"StreamDefaultExtent", "<ESC>[*x<ESC>[2;5;3;10;7$r", {none, Marked(80, 4, 79), Marked(80, 0, 9), none}},
        {"StreamOneIsNotRectangle", "<ESC>[1*x<ESC>[2;5;3;10;7$r", {none, Marked(80, 4, 79), Marked(80, 0, 9), none}},
        {"StreamWithinSideMargins", "<ESC>[20;60s<ESC>[0*x<ESC>[1;5;4;30;7$r",
         {Marked(80, 4, 59), Marked(80, 19, 59), Marked(80, 19, 59), Marked(80, 19, 29)}},
        {"StreamEndLeftOfStart", "<ESC>[0*x<ESC>[1;10;2;5;7$r", {Marked(80, 9, 79), Marked(80, 0, 4), none, none}},
        {"StreamFromLastToFirstColumn", "<ESC>[0*x<ESC>[1;80;2;1;7$r", {Marked(80, 79, 79), Marked(80, 0, 0), none, none}},
        {"StreamOneRowIsRectangle", "<ESC>[0*x<ESC>[2;5;2;10;7$r", {none, Marked(80, 4, 9), none, none}},
        {"StreamOneRowInverted", "<ESC>[0*x<ESC>[2;10;2;5;7$r", {none, none, none, none}},
        {"StreamBottomAboveTop", "<ESC>[0*x<ESC>[3;1;1;10;7$r", {none, none, none, none}},
        {"RectangleInverted", "<ESC>[1;10;3;5;7$r", {none, none, none, none}},
        {"BackToRectangle", "<ESC>[0*x<ESC>[2*x<ESC>[1;5;3;10;7$r",
         {Marked(80, 4, 9), Marked(80, 4, 9), Marked(80, 4, 9), none}},
    };
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture t;
        t.Feed(c.input);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(AttrMap(t, r, 80, 0x7008), c.maps[r]) << "row " << r;
    }
}

// $r replaces the whole attribute word, protection included, rather than merging into it. Its
// rendition parameters build the word as SGR would from the default, so 1;4;31;44 gives 0x3903 and
// no parameter gives the default. Cell 2, outside the area, keeps what it was written with.
TEST(Rectangles, ChangeAttributesReplacesTheWord)
{
    struct Case {
        const char* input;
        uint16_t changed;    // attribute of cells 0..1 of row 0
        uint16_t outside;    // attribute of cell 2
    };
    const Case cases[] = {
        {"<ESC>[1;1;1;2;1;4;31;44$r", 0x3903, ATTR_DEFAULT},
        {"<ESC>[1;4mabc<ESC>[m<ESC>[1;1;1;2$r", ATTR_DEFAULT, 0x0F03},
        {"<ESC>[1\"qabc<ESC>[1;1;1;2;5$r", ATTR_DEFAULT | ATTR_BLINK, ATTR_DEFAULT | ATTR_PROTECTED},
        {"<ESC>[7;5;32mabc<ESC>[1;1;1;2;0;4$r", ATTR_DEFAULT | ATTR_UNDERLINE, 0xA00C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TerminalFixture t;
        t.Feed(c.input);
        EXPECT_EQ(t.Attr(0, 0), c.changed);
        EXPECT_EQ(t.Attr(0, 1), c.changed);
        EXPECT_EQ(t.Attr(0, 2), c.outside);
    }
}

// $t toggles only the flags named by 1, 4, 5 and 7. Reverse flips 0x08 and leaves the colours
// alone. Bold flips 0x01 but keeps the bright foreground, so 0x0F03 toggled by 1;4 gives 0x0F00.
// Colours, 22, 24, no parameter, and 4 followed by 0 change nothing, and the protection flag
// survives.
TEST(Rectangles, ReverseAttributesTogglesRenditionBitsOnly)
{
    struct Case {
        const char* input;
        uint16_t toggled;   // attribute of cell (0, 0); cell (0, 1) keeps the attribute it was written with
        uint16_t written;
    };
    const Case cases[] = {
        {"<ESC>[31;44mab<ESC>[1;1;1;1;7$t", 0x3908, 0x3900},
        {"<ESC>[31;44mab<ESC>[1;1;1;1;7$t<ESC>[1;1;1;1;7$t", 0x3900, 0x3900},
        {"ab<ESC>[1;1;1;1;1;4;5;7$t", 0x070F, ATTR_DEFAULT},
        {"<ESC>[1;4mab<ESC>[1;1;1;1;1;4$t", 0x0F00, 0x0F03},
        {"<ESC>[1\"qab<ESC>[1;1;1;1;1$t", 0x0711, 0x0710},
        {"ab<ESC>[1;1;1;1;31;44;22;24$t", ATTR_DEFAULT, ATTR_DEFAULT},
        {"ab<ESC>[1;1;1;1;4;0$t", ATTR_DEFAULT, ATTR_DEFAULT},
        {"ab<ESC>[1;1;1;1$t", ATTR_DEFAULT, ATTR_DEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TerminalFixture t;
        t.Feed(c.input);
        EXPECT_EQ(t.Attr(0, 0), c.toggled);
        EXPECT_EQ(t.Attr(0, 1), c.written);
    }

    TerminalFixture stream;
    // In the stream extent the toggle covers row 0 from column 4 to the end and row 1 up to column
    // 2.
    stream.Feed("<ESC>[0*x<ESC>[1;5;2;3;4$t");
    EXPECT_EQ(AttrMap(stream, 0, 80, 0x0702), Marked(80, 4, 79));
    EXPECT_EQ(AttrMap(stream, 1, 80, 0x0702), Marked(80, 0, 2));
}

// ---------------------------------------------------------------------------------------
// Copy rectangle

struct Page {
    // One vector of kWidth cells per row, for characters and attributes alike.
    std::vector<std::vector<uint16_t>> chars, attrs;   // rows x kWidth
};

Page Snapshot(const TerminalFixture& t)
{
    Page page;
    // Only the rows of the current page are copied, Lines of them.
    for (int r = 0; r < t.settings.GetInt(Setting::Lines); ++r) {
        const CScreenBuffer::Row row = t.terminal->Screen().ScreenRow(r);
        page.chars.emplace_back(row.chars, row.chars + CScreenBuffer::kWidth);
        page.attrs.emplace_back(row.attrs, row.attrs + CScreenBuffer::kWidth);
    }
    return page;
}

// Fills the current page with characters and attributes that differ from cell to cell.
void FillDistinct(TerminalFixture& t, int seed)
{
    std::string bytes;
    for (int r = 0; r < 24; ++r) {
        // Each row resets the rendition and takes a colour from 31..37 that rotates with row and
        // seed, so neighbouring rows differ.
        bytes += "\x1b[" + std::to_string(r + 1) + ";1H\x1b[0;" + std::to_string(31 + (r + seed) % 7) + "m";
        for (int c = 0; c < 80; ++c) {
            // Underline goes on at columns 9, 27, 45 and 63 and off at 0, 18, 36, 54 and 72.
            if (c % 9 == 0)
                bytes += c % 2 ? "\x1b[4m" : "\x1b[24m";
            // Always a printable ASCII byte, 0x21..0x7E.
            bytes += static_cast<char>(0x21 + (r * 31 + c * 7 + seed) % 94);
        }
    }
    // Raw bytes rather than notation; the final reset and home leave the cursor at (0, 0).
    t.FeedBytes(bytes + "\x1b[0m\x1b[H");
}

// The page after copying, through a temporary, the one-based rectangle top..bottom,
// left..right of `source` to (dstTop, dstLeft) of `destination`, on 24x80.
Page CopiedThroughTemporary(const Page& source, Page destination, int top, int left, int bottom, int right,
                            int dstTop, int dstLeft)
{
    // Reads come from this copy, so an overlapping copy cannot pick up cells it has just written.
    const Page temporary = source;
    // The source is cut to rows 1..24 and columns 1..80, and the destination counts from the
    // clamped corner. For example {20, 70, 99, 99, 22, 75} sends rows 20..24 to rows 22..26 and
    // drops those past 24; columns past 80 are dropped the same way.
    for (int r = std::max(top, 1); r <= std::min(bottom, 24); ++r) {
        for (int c = std::max(left, 1); c <= std::min(right, 80); ++c) {
            const int dr = dstTop - 1 + r - std::max(top, 1);
            const int dc = dstLeft - 1 + c - std::max(left, 1);
            if (dr >= 24 || dc >= 80)
                continue;
            destination.chars[dr][dc] = temporary.chars[r - 1][c - 1];
            destination.attrs[dr][dc] = temporary.attrs[r - 1][c - 1];
        }
    }
    return destination;
}

// A failing ASSERT leaves only this helper, at the first differing row; the calling test goes on.
void ExpectSamePage(const Page& actual, const Page& expected)
{
    for (size_t r = 0; r < expected.chars.size(); ++r) {
        ASSERT_EQ(actual.chars[r], expected.chars[r]) << "characters of row " << r;
        ASSERT_EQ(actual.attrs[r], expected.attrs[r]) << "attributes of row " << r;
    }
}

struct CopyCase {
    int top, left, bottom, right, dstTop, dstLeft;
};

// Each copy uses source page 1 and destination page 1, and the expected page comes from the model
// above. The cursor must stay at the home FillDistinct left it at.
TEST(CopyRectangle, OverlappingCopiesActAsThroughATemporary)
{
    const CopyCase cases[] = {
        {1, 1, 5, 5, 10, 10},     // apart
        {2, 2, 10, 20, 4, 6},     // down and right
        {4, 6, 12, 24, 2, 2},     // up and left
        {2, 10, 10, 30, 5, 3},    // down and left
        {5, 3, 12, 20, 2, 10},    // up and right
        {3, 3, 3, 40, 3, 5},      // along one row, right
        {3, 5, 3, 40, 3, 3},      // along one row, left
        {1, 1, 24, 80, 2, 2},     // the whole page one cell down and right, clipped
        {2, 2, 24, 80, 1, 1},     // the whole page one cell up and left
        {20, 70, 99, 99, 22, 75}, // clipped source and destination
        {1, 1, 5, 5, 22, 78},     // destination clipped at the corner
        {3, 3, 8, 8, 3, 3},       // onto itself
    };
    for (const CopyCase& c : cases) {
        // Order: source top, left, bottom, right, source page, then destination top, left and
        // page.
        const std::string sequence = "<ESC>[" + std::to_string(c.top) + ";" + std::to_string(c.left) + ";" +
                                     std::to_string(c.bottom) + ";" + std::to_string(c.right) + ";1;" +
                                     std::to_string(c.dstTop) + ";" + std::to_string(c.dstLeft) + ";1$v";
        SCOPED_TRACE(sequence);
        TerminalFixture t;
        FillDistinct(t, 0);
        const Page before = Snapshot(t);
        t.Feed(sequence);
        ExpectSamePage(Snapshot(t), CopiedThroughTemporary(before, before, c.top, c.left, c.bottom, c.right,
                                                           c.dstTop, c.dstLeft));
        EXPECT_EQ(t.Cursor(), std::make_pair(0, 0));
        // Rows past the page belong to the next page: they stay blank.
        t.Feed("<ESC>[2 P");
        EXPECT_EQ(t.Row(0), "");
    }
}

// Pages 3 and 1 are filled with different seeds. The first copy writes rows 10..14 of page 3. The
// second copy reads rows 2..4 of page 3, which the first left alone, so the earlier snapshot third
// serves as its source.
TEST(CopyRectangle, BetweenPages)
{
    TerminalFixture t;
    t.Feed("<ESC>[3 P");
    FillDistinct(t, 5);
    const Page third = Snapshot(t);
    t.Feed("<ESC>[1 P");
    FillDistinct(t, 0);
    const Page first = Snapshot(t);

    // From the current page to page 3, and from page 3 into the current page.
    t.Feed("<ESC>[1;1;5;5;1;10;10;3$v<ESC>[2;2;4;9;3;20;70$v");
    ExpectSamePage(Snapshot(t), CopiedThroughTemporary(third, first, 2, 2, 4, 9, 20, 70));
    t.Feed("<ESC>[3 P");
    ExpectSamePage(Snapshot(t), CopiedThroughTemporary(first, third, 1, 1, 5, 5, 10, 10));
}

TEST(CopyRectangle, DefaultsAndPagesOutOfRange)
{
    TerminalFixture t;
    FillDistinct(t, 0);
    const Page before = Snapshot(t);
    // The destination defaults to the margins' corner, the pages to the current page.
    t.Feed("<ESC>[3;20r<ESC>[4;70s<ESC>[1;1;2;2$v");
    ExpectSamePage(Snapshot(t), CopiedThroughTemporary(before, before, 1, 1, 2, 2, 3, 4));

    // All of these leave the page as it was: page 7 or 0 on either side, a destination at row 25
    // or column 81, a top below the bottom, and a left beyond the right.
    for (const char* nothing : {"<ESC>[1;1;2;2;7;5;5;1$v", "<ESC>[1;1;2;2;1;5;5;7$v", "<ESC>[1;1;2;2;0;5;5;1$v",
                                "<ESC>[1;1;2;2;1;5;5;0$v", "<ESC>[1;1;2;2;1;25;1;1$v", "<ESC>[1;1;2;2;1;1;81;1$v",
                                "<ESC>[3;1;2;2;1;5;5;1$v", "<ESC>[1;3;2;2;1;5;5;1$v"}) {
        SCOPED_TRACE(nothing);
        TerminalFixture u;
        FillDistinct(u, 0);
        const Page page = Snapshot(u);
        u.Feed(nothing);
        ExpectSamePage(Snapshot(u), page);
        // Rows past the page belong to the next page: they stay blank.
        u.Feed("<ESC>[2 P");
        EXPECT_EQ(u.Row(0), "");
    }
}

// ---------------------------------------------------------------------------------------
// Device control strings

struct DeviceStringCase {
    const char* name;
    std::vector<std::string> blocks;   // fed as separate received blocks
    Requests requests;
    std::string row0;
};

TEST(DeviceControlStrings, ScriptsAndStringEnds)
{
    const DeviceStringCase cases[] = {
        {"ScriptText", {"<ESC>P$tsys.Beep();<ESC>\\\\ok"}, {"script host sys.Beep();"}, "ok"},
        {"EndsWithEightBitTerminator", {"<ESC>P$tabc\\x9cok"}, {"script host abc"}, "ok"},
        {"EightBitIntroducer", {"\\x90$tabc<ESC>\\\\ok"}, {"script host abc"}, "ok"},
        {"ScriptFile", {"<ESC>P$s/tmp/login.bsl<ESC>\\\\"}, {"script host-file /tmp/login.bsl"}, ""},
        {"ParametersBeforeIntermediate", {"<ESC>P1;2$tabc<ESC>\\\\"}, {"script host abc"}, ""},
        {"EscapeAndOtherByteKeptAsData", {"<ESC>P$ta<ESC>xb<ESC>[c<ESC>\\\\ok"}, {"script host a\x1bxb\x1b[c"}, "ok"},
        {"CancelAndSubstituteAreData", {"<ESC>P$ta<CAN>b<SUB>c<ESC>\\\\ok"}, {"script host a\x18" "b\x1a" "c"}, "ok"},
        {"EightBitControlsAreData", {"<ESC>P$ta\\x9b6n\\x85\\x90<ESC>\\\\ok"}, {"script host a\x9b" "6n\x85\x90"}, "ok"},
        {"ControlInHeaderIsAnIntermediate", {"xy<ESC>P<CR>$tabc<ESC>\\\\z"}, {"script host abc"}, "xyz"},
        {"SplitAcrossBlocks", {"<ESC>P$tab", "cd<ESC>", "\\\\ok"}, {"script host abcd"}, "ok"},
        {"EmptyDataDoesNothing", {"<ESC>P$t<ESC>\\\\ok"}, {}, "ok"},
        {"NoDollarNoScript", {"<ESC>Ptabc<ESC>\\\\ok"}, {}, "ok"},
        {"OtherFinalNoScript", {"<ESC>P$uabc<ESC>\\\\ok"}, {}, "ok"},
        {"UserDefinedKeysIgnored", {"<ESC>P1;1|17/6869<ESC>\\\\ok"}, {}, "ok"},
        {"HeaderAbandonedByHighByte", {"<ESC>P1;2\\x80ok"}, {}, "ok"},
        {"HeaderAbandonedByDelete", {"<ESC>P1$\\x7fok"}, {}, "ok"},
    };
    for (const DeviceStringCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture t;
        for (const std::string& block : c.blocks)
            t.Feed(block);
        EXPECT_EQ(t.host.Requests(), c.requests);
        EXPECT_EQ(t.Row(0), c.row0);
        EXPECT_TRUE(t.host.Replies().empty());
        // Every case ends back in Ground, including the one split across blocks.
        EXPECT_EQ(t.terminal->State(), CVT420Terminal::ParserState::Ground);
    }
}

// CR and LF inside an open string are data. They neither reach the screen nor move the cursor, and
// they arrive raw in the script text once 0x9C ends it.
TEST(DeviceControlStrings, UnterminatedStringHoldsTheText)
{
    TerminalFixture t;
    t.Feed("<ESC>P$tabc");
    t.Feed("more<CR><LF>");
    EXPECT_EQ(t.terminal->State(), CVT420Terminal::ParserState::DeviceControl);
    EXPECT_EQ(t.Row(0), "");
    EXPECT_EQ(t.Cursor(), std::make_pair(0, 0));
    t.Feed("\\x9c");
    EXPECT_EQ(t.host.Requests(), Requests{"script host abcmore\r\n"});
}

// Load string shared by the soft-font tests; once it is loaded, GlyphFor finds glyphs at 0xFF21
// and 0xFF22.
constexpr const char* kSoftFontLoad = "1;1;1;0;0;2;0;0{ @???~~~/???~~~;?~~~~~/?~~~~~";

// Before any load, <ESC>( @ designates nothing, so A prints as A. After the load, characters in
// the soft set keep their own codes, space included, and carry flag 0x40 on top of the rendition:
// 0x0740, or 0x0F41 under bold. <ESC>(B returns to ASCII while bold stays.
TEST(DeviceControlStrings, SoftFontLoadThenDesignation)
{
    TerminalFixture t;
    t.Feed("<ESC>( @A");   // nothing loaded yet: no designation
    EXPECT_EQ(t.Row(0), "A");
    EXPECT_FALSE(t.terminal->SoftFont().IsLoaded());

    t.Feed(std::string("<ESC>P") + kSoftFontLoad + "<ESC>\\\\");
    ASSERT_TRUE(t.terminal->SoftFont().IsLoaded());
    EXPECT_TRUE(t.terminal->SoftFont().GlyphFor(0xFF21));
    EXPECT_TRUE(t.terminal->SoftFont().GlyphFor(0xFF22));

    t.Feed("<ESC>( @ !A~<ESC>[1m!<ESC>(Bz");
    const uint16_t codes[] = {'A', 0x20, 0x21, 0x41, 0x7E, 0x21, 'z'};
    const uint16_t attrs[] = {ATTR_DEFAULT, 0x0740, 0x0740, 0x0740, 0x0740, 0x0F41, 0x0F01};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(t.Char(0, c), codes[c]) << "column " << c;
        EXPECT_EQ(t.Attr(0, c), attrs[c]) << "column " << c;
    }

    // Through G1 and shift out as well; a soft reset designates the initial sets again.
    t.Feed("<CR><LF><ESC>[m<ESC>) @<SO>B<SI>B");
    // SO selects G1, which now holds the soft set, and SI returns to the ASCII G0.
    EXPECT_EQ(t.Attr(1, 0), 0x0740);
    EXPECT_EQ(t.Attr(1, 1), ATTR_DEFAULT);
    // The soft reset also erases and homes, so B goes to (0, 0), and GL is ASCII again despite the
    // SO before it.
    t.Feed("<SO><ESC>[!pB");
    EXPECT_EQ(t.Char(0, 0), 'B');
    EXPECT_EQ(t.Attr(0, 0), ATTR_DEFAULT);
}

TEST(DeviceControlStrings, SoftFontEndedByEightBitTerminator)
{
    TerminalFixture t;
    // An eight-bit introducer and terminator load the font the same way, and a font load is not
    // reported to the host.
    t.Feed(std::string("\\x90") + kSoftFontLoad + "\\x9c<ESC>( @!");
    EXPECT_EQ(t.Attr(0, 0), 0x0740);
    EXPECT_TRUE(t.host.Requests().empty());
}

TEST(DeviceControlStrings, SoftFontWithoutDataLoadsNothing)
{
    TerminalFixture t;
    // With no glyph data nothing loads, the designation stays inert, and ! keeps the default
    // attribute.
    t.Feed("<ESC>P1;1;1;0;0;2;0;0{<ESC>\\\\<ESC>( @!");
    EXPECT_FALSE(t.terminal->SoftFont().IsLoaded());
    EXPECT_EQ(t.Attr(0, 0), ATTR_DEFAULT);
}

} // namespace
