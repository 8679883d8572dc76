// The interpreter through its byte-stream entry: each case feeds a stream (written in the
// key-string notation) to a fresh 24x80 terminal and checks the cursor and some rows.

#include "BytePathCapture.h"
#include "TerminalFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// One parameterised case of rows written into a fresh terminal built with these settings over the
// fixture's defaults. Rows are 0-based and compared with TerminalFixture::Row, where an untouched
// row reads as empty.
struct ScreenCase {
    const char* name;
    TerminalFixture::IntSettings settings;
    const char* input;
    std::pair<int, int> cursor;                     // {-1, -1}: not checked
    std::vector<std::pair<int, std::string>> rows;  // row number, expected text
};

// Lets gtest label a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScreenCases : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenCases, CursorAndRows)
{
    const ScreenCase& c = GetParam();
    TerminalFixture t(c.settings);
    t.Feed(c.input);
    // Cursor positions are 0-based {row, column}, so "<ESC>[5;10H" expects {4, 9}. A negative row
    // skips the check.
    if (c.cursor.first >= 0) {
        EXPECT_EQ(t.Cursor(), c.cursor);
    }
    for (const auto& [row, text] : c.rows)
        EXPECT_EQ(t.Row(row), text) << "row " << row;
}

// Worked rows: a huge row saturates and clamps to 23. With the region at rows 5–20 and origin mode
// on, ESC[H goes to {4, 0}, and ESC[30H clamps to row 19. CSI 10;40 s sets side margins at columns
// 9–39, limiting ESC[99C and ESC[99D. Inverted margins are not applied, so the cursor reaches row
// 23.
INSTANTIATE_TEST_SUITE_P(CursorMovement, ScreenCases, testing::Values(
    ScreenCase{"Position", {}, "<ESC>[5;10H", {4, 9}, {}},
    ScreenCase{"PositionZeroCountsAsOne", {}, "<ESC>[3;3H<ESC>[0;0H", {0, 0}, {}},
    ScreenCase{"PositionDefaults", {}, "<ESC>[3;3H<ESC>[H", {0, 0}, {}},
    ScreenCase{"PositionClampedToPage", {}, "<ESC>[99;200H", {23, 79}, {}},
    ScreenCase{"PositionOmittedRow", {}, "<ESC>[;5H", {0, 4}, {}},
    ScreenCase{"PositionHugeValueSaturates", {}, "<ESC>[99999999999999;3f", {23, 2}, {}},
    ScreenCase{"OriginModeHome", {}, "<ESC>[5;20r<ESC>[?6h<ESC>[3;3H<ESC>[H", {4, 0}, {}},
    ScreenCase{"OriginModeClampsToRegion", {}, "<ESC>[5;20r<ESC>[?6h<ESC>[30H", {19, 0}, {}},
    ScreenCase{"OriginModeOffGoesHome", {}, "<ESC>[5;20r<ESC>[?6h<ESC>[?6l", {0, 0}, {}},
    ScreenCase{"UpExplicitZeroStays", {}, "<ESC>[10;10H<ESC>[0A", {9, 9}, {}},
    ScreenCase{"UpDefaultOne", {}, "<ESC>[10;10H<ESC>[A", {8, 9}, {}},
    ScreenCase{"UpStopsAtTopMargin", {}, "<ESC>[5;20r<ESC>[10;1H<ESC>[99A", {4, 0}, {}},
    ScreenCase{"UpAboveRegionStopsAtTop", {}, "<ESC>[5;20r<ESC>[3;1H<ESC>[99A", {0, 0}, {}},
    ScreenCase{"DownStopsAtBottomMargin", {}, "<ESC>[5;20r<ESC>[10;1H<ESC>[99B", {19, 0}, {}},
    ScreenCase{"DownBelowRegionStopsAtLastLine", {}, "<ESC>[5;20r<ESC>[22;1H<ESC>[99B", {23, 0}, {}},
    ScreenCase{"RightStopsAtRightMargin", {}, "<ESC>[10;40s<ESC>[1;20H<ESC>[99C", {0, 39}, {}},
    ScreenCase{"LeftStopsAtLeftMargin", {}, "<ESC>[10;40s<ESC>[1;20H<ESC>[99D", {0, 9}, {}},
    ScreenCase{"LeftOfMarginStopsAtZero", {}, "<ESC>[10;40s<ESC>[1;5H<ESC>[99D", {0, 0}, {}},
    ScreenCase{"BackspaceAndEscape6", {}, "<ESC>[1;6H<BS><ESC>6", {0, 3}, {}},
    ScreenCase{"Escape9MovesRight", {}, "<ESC>9<ESC>9", {0, 2}, {}},
    ScreenCase{"CarriageReturnToLeftMargin", {}, "<ESC>[10;40s<ESC>[1;30H<CR>", {0, 9}, {}},
    ScreenCase{"TabDefaultStops", {}, "<HT>x<HT>", {0, 16}, {{0, "        x"}}},
    ScreenCase{"TabPastLastStopGoesToRightMargin", {}, "<ESC>[1;75H<HT>", {0, 79}, {}},
    ScreenCase{"TabClearAll", {}, "<ESC>[3g<HT>", {0, 79}, {}},
    ScreenCase{"TabSetAndClearAtCursor", {}, "<ESC>[1;5H<ESC>H<ESC>[1;9H<ESC>[0g<CR><HT><HT>", {0, 16}, {}},
    ScreenCase{"C1TabSet", {}, "<ESC>[1;4H\\x88<CR><HT>", {0, 3}, {}},
    ScreenCase{"EightBitCsi", {}, "\\x9b5;10H", {4, 9}, {}},
    ScreenCase{"IndexAndNextLine", {}, "<ESC>[3;5H<ESC>D<ESC>E\\x84\\x85", {6, 0}, {}},
    ScreenCase{"ReverseIndexAtTopScrollsDown", {}, "top<ESC>[H<ESC>MX", {0, 1}, {{0, "X"}, {1, "top"}}},
    ScreenCase{"ReverseIndexAboveRegionStopsAtZero", {}, "<ESC>[5;20r<ESC>[2;1H<ESC>M<ESC>M", {0, 0}, {}},
    ScreenCase{"MarginsSetHome", {}, "<ESC>[5;5H<ESC>[3;10r", {0, 0}, {}},
    ScreenCase{"InvertedMarginsNotApplied", {}, "<ESC>[10;5r<ESC>[?6h<ESC>[99B", {23, 0}, {}},
    ScreenCase{"OneRowRegionApplied", {}, "<ESC>[5;5r<ESC>[?6h<ESC>[99B", {4, 0}, {}},
    ScreenCase{"BottomMarginLimitedToPage", {}, "<ESC>[2;99r<ESC>[?6h<ESC>[99B", {23, 0}, {}},
    ScreenCase{"MarginsBothZeroMeanWholeScreen", {}, "<ESC>[5;10r<ESC>[0;0r<ESC>[?6h<ESC>[99B", {23, 0}, {}}
));

// After writing in the last column the cursor stays at 79 with the wrap pending, and only the next
// character wraps. Without AutoWrap, ABCD from column 78 leaves "AD", each later character
// overwriting column 79. <CAN>B00 is consumed without showing unless AutoRecv is off, and a
// non-matching byte after CAN is consumed too.
INSTANTIATE_TEST_SUITE_P(Characters, ScreenCases, testing::Values(
    ScreenCase{"WrapPendingAtLastColumn", {{Setting::AutoWrap, 1}}, "<ESC>[1;80HA", {0, 79}, {{1, ""}}},
    ScreenCase{"WrapToNextRow", {{Setting::AutoWrap, 1}}, "<ESC>[1;80HAB", {1, 1}, {{1, "B"}}},
    ScreenCase{"WrapAtBottomScrolls", {{Setting::AutoWrap, 1}}, "<ESC>[24;80HAB", {23, 1},
               {{22, std::string(79, ' ') + "A"}, {23, "B"}}},
    ScreenCase{"WrapToLeftMargin", {{Setting::AutoWrap, 1}}, "<ESC>[5;40s<ESC>[1;40HAB", {1, 5}, {{1, "    B"}}},
    ScreenCase{"NoWrapOverwritesLastCell", {}, "<ESC>[1;79HABCD", {0, 79},
               {{0, std::string(78, ' ') + "AD"}, {1, ""}}},
    ScreenCase{"PositioningClearsWrapPending", {{Setting::AutoWrap, 1}}, "<ESC>[1;80HA<ESC>[1;80HB", {0, 79},
               {{0, std::string(79, ' ') + "B"}, {1, ""}}},
    ScreenCase{"InsertModePushesRight", {}, "ABC<CR><ESC>[4hX<ESC>[4lY", {0, 2}, {{0, "XYBC"}}},
    ScreenCase{"InsertModeIgnoresMargins", {}, "ABCDEF<ESC>[1;3s<ESC>[4hX", {0, 1}, {{0, "XABCDEF"}}},
    ScreenCase{"LineFeedWithNewLine", {}, "abc<LF>d", {1, 1}, {{1, "d"}}},
    ScreenCase{"LineFeedWithoutNewLine", {{Setting::NewLine, 0}}, "abc<LF>d<VT><FF>", {3, 4}, {{1, "   d"}}},
    ScreenCase{"ShiftOutToLineDrawing", {}, "<SO>lqk<SI>q", {0, 4}, {{0, "┌─┐q"}}},
    ScreenCase{"OscIsShownAsText", {}, "<ESC>]0;title<BEL>", {0, 7}, {{0, "0;title"}}},
    ScreenCase{"ResetSequenceDoesNothing", {}, "ab<ESC>c", {0, 2}, {{0, "ab"}}},
    ScreenCase{"AlignmentTestChangesNothing", {}, "ab<ESC>#8", {0, 2}, {{0, "ab"}, {1, ""}}},
    ScreenCase{"ControlsInsideSequenceAct", {}, "<ESC>[5<CR>;10H", {4, 9}, {}},
    ScreenCase{"CancelAbandonsSequence", {{Setting::AutoRecv, 0}}, "<ESC>[5<CAN>H", {0, 1}, {{0, "H"}}},
    ScreenCase{"SubstituteAbandonsSequence", {}, "<ESC>[5<SUB>H", {0, 1}, {{0, "H"}}},
    ScreenCase{"EscapeRestartsSequence", {}, "<ESC>[5<ESC>[2;2H", {1, 1}, {}},
    ScreenCase{"EightBitByteEndsSequence", {}, "<ESC>[5\\xe9H", {0, 1}, {{0, "H"}}},
    ScreenCase{"TransferStartShowsNothing", {}, "<CAN>B00hi", {0, 2}, {{0, "hi"}}},
    ScreenCase{"TransferMismatchConsumesByte", {}, "<CAN>xhi", {0, 2}, {{0, "hi"}}},
    ScreenCase{"CancelWithoutAutoReceive", {{Setting::AutoRecv, 0}}, "<CAN>B00", {0, 3}, {{0, "B00"}}}
));

// With side margins 1–6, inserting two blanks at column 1 pushes "ef" off at the right margin and
// leaves "gh" outside it. Deleting a line with margins at columns 2–3 moves only those columns up,
// turning "1111" into "1221".
INSTANTIATE_TEST_SUITE_P(EraseInsertDelete, ScreenCases, testing::Values(
    ScreenCase{"EraseBelow", {}, "1111<CR><LF>2222<CR><LF>3333<ESC>[2;3H<ESC>[J", {1, 2}, {{0, "1111"}, {1, "22"}, {2, ""}}},
    ScreenCase{"EraseAbove", {}, "1111<CR><LF>2222<CR><LF>3333<ESC>[2;3H<ESC>[1J", {1, 2}, {{0, ""}, {1, "   2"}, {2, "3333"}}},
    ScreenCase{"EraseAboveFromLastColumn", {}, "1111<CR><LF>2222<CR><LF>3333<ESC>[2;80H<ESC>[1J", {1, 79}, {{1, ""}, {2, "3333"}}},
    ScreenCase{"EraseAll", {}, "1111<CR><LF>2222<ESC>[5J", {1, 4}, {{0, ""}, {1, ""}}},
    ScreenCase{"EraseLineRight", {}, "abcdef<ESC>[1;3H<ESC>[K", {0, 2}, {{0, "ab"}}},
    ScreenCase{"EraseLineLeft", {}, "abcdef<ESC>[1;3H<ESC>[1K", {0, 2}, {{0, "   def"}}},
    ScreenCase{"EraseLineAll", {}, "abcdef<ESC>[2K", {0, 6}, {{0, ""}}},
    ScreenCase{"EraseCharacters", {}, "abcdef<ESC>[1;2H<ESC>[2X", {0, 1}, {{0, "a  def"}}},
    ScreenCase{"EraseCharactersExplicitZero", {}, "abcdef<ESC>[1;2H<ESC>[0X", {0, 1}, {{0, "abcdef"}}},
    ScreenCase{"EraseCharactersPastEnd", {}, "<ESC>[1;78Habc<ESC>[1;79H<ESC>[99X", {0, 78}, {{0, std::string(77, ' ') + "a"}}},
    ScreenCase{"InsertCharacters", {}, "abcdef<ESC>[1;2H<ESC>[2@", {0, 1}, {{0, "a  bcdef"}}},
    ScreenCase{"InsertCharactersWithinMargins", {}, "abcdefgh<ESC>[1;6s<ESC>[1;2H<ESC>[2@", {0, 1}, {{0, "a  bcdgh"}}},
    ScreenCase{"InsertCharactersBeyondMarginNothing", {}, "abcdefgh<ESC>[1;4s<ESC>[1;6H<ESC>[2@", {0, 5}, {{0, "abcdefgh"}}},
    ScreenCase{"DeleteCharacters", {}, "abcdef<ESC>[1;2H<ESC>[2P", {0, 1}, {{0, "adef"}}},
    ScreenCase{"DeleteCharactersWithinMargins", {}, "abcdefgh<ESC>[1;6s<ESC>[1;2H<ESC>[2P", {0, 1}, {{0, "adef  gh"}}},
    ScreenCase{"DeleteMoreThanAvailable", {}, "abcdef<ESC>[1;3H<ESC>[99P", {0, 2}, {{0, "ab"}}},
    ScreenCase{"InsertLine", {}, "1111<CR><LF>2222<CR><LF>3333<ESC>[2H<ESC>[L", {1, 0}, {{0, "1111"}, {1, ""}, {2, "2222"}, {3, "3333"}}},
    ScreenCase{"InsertLinesBeyondRegion", {}, "1111<CR><LF>2222<CR><LF>3333<ESC>[2H<ESC>[1000L", {1, 0},
               {{0, "1111"}, {1, ""}, {2, ""}, {3, ""}}},
    ScreenCase{"InsertLineWithinRegion", {}, "1111<CR><LF>2222<CR><LF>3333<ESC>[1;2r<ESC>[1H<ESC>[L", {0, 0},
               {{0, ""}, {1, "1111"}, {2, "3333"}}},
    ScreenCase{"InsertLineBelowRegionNothing", {}, "1111<CR><LF>2222<CR><LF>3333<ESC>[1;2r<ESC>[3H<ESC>[L", {2, 0},
               {{2, "3333"}}},
    ScreenCase{"DeleteLine", {}, "1111<CR><LF>2222<CR><LF>3333<ESC>[1H<ESC>[M", {0, 0}, {{0, "2222"}, {1, "3333"}, {2, ""}}},
    ScreenCase{"DeleteLineWithinSideMargins", {}, "1111<CR><LF>2222<ESC>[2;3s<ESC>[1H<ESC>[M", {0, 0}, {{0, "1221"}, {1, "2  2"}}},
    ScreenCase{"InsertColumns", {}, "abcd<CR><LF>efgh<ESC>[1;2H<ESC>[2'}", {0, 1}, {{0, "a  bcd"}, {1, "e  fgh"}}},
    ScreenCase{"DeleteColumns", {}, "abcd<CR><LF>efgh<ESC>[1;2H<ESC>[2'~", {0, 1}, {{0, "ad"}, {1, "eh"}}},
    ScreenCase{"ScrollRegionKeepsOutside", {}, "<ESC>[2;3r<ESC>[2Hr2<CR><LF>r3<CR><LF>r4<ESC>[24Hlast", {23, 4},
               {{0, ""}, {1, "r3"}, {2, "r4"}, {23, "last"}}}
));

// ---------------------------------------------------------------------------------------

TEST(Interpreter, LineAttributes)
{
    TerminalFixture t;
    t.Feed("<ESC>#3<LF><ESC>#4<LF><ESC>#6<LF><ESC>#6<ESC>#5");
    const CScreenBuffer& s = t.terminal->Screen();
    // ESC #3, #4 and #6 mark rows 0–2 double top, double bottom and double width, and ESC #5
    // returns row 3 to single.
    EXPECT_EQ(s.ScreenRow(0).lineAttribute, LINE_DOUBLE_TOP);
    EXPECT_EQ(s.ScreenRow(1).lineAttribute, LINE_DOUBLE_BOTTOM);
    EXPECT_EQ(s.ScreenRow(2).lineAttribute, LINE_DOUBLE_WIDTH);
    EXPECT_EQ(s.ScreenRow(3).lineAttribute, LINE_SINGLE);
    // Erasing whole rows makes them single width; erasing part of a row keeps its size.
    t.Feed("<ESC>[3;5HAB<ESC>[1K<ESC>[1J");
    EXPECT_EQ(s.ScreenRow(0).lineAttribute, LINE_SINGLE);
    EXPECT_EQ(s.ScreenRow(2).lineAttribute, LINE_DOUBLE_WIDTH);
}

TEST(Interpreter, ScrollingPushesWholeRowsIntoHistory)
{
    TerminalFixture t;
    for (int i = 1; i <= 30; ++i)
        t.Feed("L" + std::to_string(i) + "<CR><LF>");
    const CScreenBuffer& s = t.terminal->Screen();
    // Thirty CR LF pairs on a 24-row page leave the cursor on row 23 after 23 line feeds. The
    // remaining 7 scroll L1–L7 into history, and L8 becomes row 0.
    ASSERT_EQ(s.HistoryCount(), 7);
    EXPECT_EQ(TerminalFixture::Utf8(s.Line(0).chars, 80), "L1");
    EXPECT_EQ(TerminalFixture::Utf8(s.Line(6).chars, 80), "L7");
    EXPECT_EQ(t.Row(0), "L8");

    // Inside a region with side margins the region's top row still goes whole into history.
    t.Feed("<ESC>[2;3r<ESC>[5;10s<ESC>[1;1H<ESC>[3;1H<LF>");
    ASSERT_EQ(s.HistoryCount(), 8);
    EXPECT_EQ(TerminalFixture::Utf8(s.Line(7).chars, 80), "L9");
    EXPECT_EQ(t.Row(1), "L9");   // outside the side margins the row stays
}

TEST(Interpreter, HistoryOffOrEmptyKeepsNothing)
{
    // Either History 0 or SaveLines 0 must keep history empty after 40 scrolling lines.
    for (const auto& settings : {TerminalFixture::IntSettings{{Setting::History, 0}},
                                 TerminalFixture::IntSettings{{Setting::SaveLines, 0}}}) {
        TerminalFixture t(settings);
        for (int i = 0; i < 40; ++i)
            t.Feed("line<CR><LF>");
        EXPECT_EQ(t.terminal->Screen().HistoryCount(), 0);
    }
}

TEST(Interpreter, SaveAllPushesPageBeforeErasing)
{
    TerminalFixture t({{Setting::SaveAll, 1}});
    // With SaveAll, erasing the whole page pushed the two written rows, the last being "two".
    t.Feed("one<CR><LF>two<CR><LF><ESC>[2J");
    const CScreenBuffer& s = t.terminal->Screen();
    ASSERT_EQ(s.HistoryCount(), 2);
    EXPECT_EQ(TerminalFixture::Utf8(s.Line(1).chars, 80), "two");
    EXPECT_EQ(t.Row(0), "");
    // Erase below pushes only when the cursor is home.
    t.Feed("three<ESC>[1;2H<ESC>[J");
    EXPECT_EQ(s.HistoryCount(), 2);
    t.Feed("four<ESC>[H<ESC>[J");
    EXPECT_EQ(s.HistoryCount(), 3);
    // Without SaveAll nothing is pushed.
    TerminalFixture plain;
    plain.Feed("one<ESC>[2J");
    EXPECT_EQ(plain.terminal->Screen().HistoryCount(), 0);
}

TEST(Interpreter, UninterpretedBytesShowControlNames)
{
    // Interpret 0 writes every byte as text: C0 and C1 controls appear as names such as <ESC> and
    // <CSI>, and é stays a character.
    TerminalFixture t({{Setting::Interpret, 0}});
    t.Feed("A<ESC>[1m\\xe9\\x9b<CR>");
    EXPECT_EQ(t.Row(0), "A<ESC>[1mé<CSI><CR>");
    EXPECT_EQ(t.Attr(0, 0), ATTR_DEFAULT);
    // Cells of a control name carry 0x7000, the colours exchanged without the reverse bit, while
    // the '[' at column 6 is plain text.
    EXPECT_EQ(t.Attr(0, 1), 0x7000);   // colours exchanged, reverse flag not set
    EXPECT_EQ(t.Attr(0, 6), ATTR_DEFAULT);
    // Column 19 counts 1 + 5 + 3 + 1 + 5 + 4 cells: the CR is shown as its name, not obeyed.
    EXPECT_EQ(t.Cursor(), std::make_pair(0, 19));
}

TEST(Interpreter, TransferStartRequestsReceive)
{
    TerminalFixture t;
    // "<CAN>B00" sends one zmodem-receive request and is not shown, so the row holds "**" and the
    // 12 zeros after it.
    t.Feed("**<CAN>B00000000000000<CR>");
    ASSERT_EQ(t.host.Requests(), std::vector<std::string>{"zmodem-receive"});
    EXPECT_EQ(t.Row(0), "**000000000000");
}

TEST(Interpreter, BellFollowsWarningBell)
{
    TerminalFixture on;
    on.Feed("<BEL>");
    EXPECT_EQ(on.host.Requests(), std::vector<std::string>{"bell"});
    TerminalFixture off({{Setting::WarningBell, 0}});
    off.Feed("<BEL>");
    EXPECT_TRUE(off.host.Requests().empty());
}

// One notification set per received block: rows or history, then the cursor.
struct CountingHost : CRecordingHost {
    void HistoryChanged() override { ++history; }
    void RepaintRows(int f, int l) override { ++repaints, first = f, last = l; }
    void UpdateCursor() override { ++cursors; }
    int history = 0, repaints = 0, cursors = 0, first = -2, last = -2;
};

TEST(Interpreter, NotifiesViewsOncePerBlock)
{
    CSettings settings;
    CountingHost host;
    CVT420Terminal terminal(settings, host);
    // Collects the notifications the reset caused. The assignment then clears the counters without
    // replacing the host object the terminal refers to.
    terminal.Receive(nullptr, 0);   // collects what the reset drew
    host = CountingHost{};
    const std::string rows = "\x1b[3;1Habc\x1b[7;1Hdef";
    terminal.Receive(reinterpret_cast<const uint8_t*>(rows.data()), rows.size());
    EXPECT_EQ(host.repaints, 1);
    EXPECT_EQ(host.cursors, 1);
    // Writes on rows 2 and 6 in one block give a single repaint spanning 2–6 and one cursor
    // update.
    EXPECT_EQ(std::make_pair(host.first, host.last), std::make_pair(2, 6));

    std::string scroll;
    for (int i = 0; i < 30; ++i)
        scroll += "x\r\n";
    terminal.Receive(reinterpret_cast<const uint8_t*>(scroll.data()), scroll.size());
    // Thirty scrolling lines in one block give one history notification, no further repaint, and
    // one cursor update.
    EXPECT_EQ(host.history, 1);
    EXPECT_EQ(host.repaints, 1);
    EXPECT_EQ(host.cursors, 2);

    // Even an empty block notifies the cursor, while repaints stay at one.
    terminal.Receive(nullptr, 0);
    EXPECT_EQ(host.repaints, 1);
    EXPECT_EQ(host.cursors, 3);
}

// ---------------------------------------------------------------------------------------
// Any split of a stream across blocks acts as the whole stream.

const char* const kSplitStreams[] = {
    "<ESC>[2J<ESC>[5;10Hab<ESC>[1;31;44mcd<ESC>[0m<ESC>[3;4r<ESC>[?6h<ESC>[2;2Hx<ESC>[?6l<ESC>[6n",
    "<ESC>(0lqk<ESC>(B<ESC>)0<SO>x<SI>\\x9b2;3H\\xe9\\xff<ESC>#6W<ESC>[1;9H<ESC>H<HT>t<CAN>B00<ESC>[c",
    "<ESC>P1;1;1;0;0;2;0;0{ @???~~~/???~~~;?~~~~~/?~~~~~<ESC>\\<ESC>( @AB<ESC>(B<ESC>[?25l<ESC>[4hZ<ESC>[4l",
    "<ESC>[2$~<ESC>[1$}status<ESC>[0$}<ESC>[1;1;2;5$x<ESC>[1;1;2;2;7$r<ESC>[1;1;1;3;1;5;5;1$v<ESC>[?3h<ESC>[25t",
    "<ESC>]0;title<BEL><ESC>[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;31;32;33;34m!",
};

TEST(Interpreter, SplitAtEveryByteActsAsWhole)
{
    for (const char* notation : kSplitStreams) {
        // Reference dump from one feed of the decoded stream; every two-part split, then a
        // one-byte-per-block feed, must match it.
        const std::string stream = *DecodeKeyString(notation);
        TerminalFixture whole;
        whole.FeedBytes(stream);
        const std::string expected = whole.Dump();

        for (size_t cut = 1; cut < stream.size(); ++cut) {
            TerminalFixture split;
            split.FeedBytes(stream.substr(0, cut));
            split.FeedBytes(stream.substr(cut));
            // ASSERT stops at the first failing cut, so one fault is not repeated for every later
            // cut.
            ASSERT_EQ(split.Dump(), expected) << notation << " cut at " << cut;
        }
        TerminalFixture bytewise;
        for (const char ch : stream)
            bytewise.FeedBytes(std::string_view(&ch, 1));
        EXPECT_EQ(bytewise.Dump(), expected) << notation << " byte by byte";
    }
}

// ---------------------------------------------------------------------------------------
// The direct paths for text runs and control sequences act exactly as the byte-at-a-time
// path; a terminal with a BytePathCapture attached takes every byte through it.

// Host output of the kinds the direct paths take, with the mode changes that make them step
// aside: text crossing the margins, GR bytes, controls, control sequences with omitted,
// huge and surplus parameters, private and intermediate forms, shifts and designations.
std::string RandomHostOutput(std::mt19937& random, size_t size)
{
    // pick(n) gives 0 to n-1; its modulo bias does not matter for a test stream.
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    // Parameters: 1 in 8 omitted, 1 in 8 a full 32-bit value to test saturation, 1 in 8 "0", and
    // otherwise 1–30.
    const auto number = [&]() -> std::string {
        switch (pick(8)) {
        case 0: return "";
        case 1: return std::to_string(random());
        case 2: return "0";
        default: return std::to_string(1 + pick(30));
        }
    };
    static const char* const kFinals = "@ABCDHJKLMPXfmrsghlnc";
    // Besides complete sequences, the list includes a lone ESC, an unfinished "ESC [" and CAN, so
    // sequences are cut short mid-stream.
    static const char* const kOthers[] = {
        "\x1b" "7", "\x1b" "8", "\x1b" "D", "\x1b" "M", "\x1b" "E", "\x1b(0", "\x1b(B", "\x1b)0", "\x0e", "\x0f",
        "\x1bN", "\x1b[4h", "\x1b[4l", "\x1b[?6h", "\x1b[?6l", "\x1b[?69h", "\x1b[?69l", "\x1b[?7h", "\x1b[?7l",
        "\x1b#6", "\x1b#5", "\x9b" "5C", "\r\n", "\r", "\n", "\b", "\t", "\x1b[2$}", "\x1b[0$}", "\x1b[1$}",
        "\x1b[?5W", "\x1b[3 P", "\x1b[", "\x1b", "\x18", "\x1b[6n",
    };
    std::string out;
    while (out.size() < size) {
        // Chunks: 2 in 6 are 1–90 printable ASCII bytes (0x20–0x7E), 1 in 6 are 1–10 GR bytes
        // (0xA0–0xFF), 2 in 6 control sequences, 1 in 6 from the list.
        switch (pick(6)) {
        case 0:
        case 1:
            for (int k = pick(90); k >= 0; --k)
                out += static_cast<char>(0x20 + pick(0x5F));
            break;
        case 2:
            for (int k = pick(10); k >= 0; --k)
                out += static_cast<char>(0xA0 + pick(0x60));
            break;
        case 3:
        case 4:
            out += "\x1b[";
            if (pick(10) == 0)
                out += "?";
            // Parameters are joined by ';', and the last one gets a trailing ';' one time in six,
            // which leaves a final parameter omitted.
            for (int k = pick(5); k > 0; --k)
                out += number() + (k > 1 || pick(6) == 0 ? ";" : "");
            if (pick(15) == 0)
                out += "$";
            out += kFinals[pick(static_cast<int>(std::strlen(kFinals)))];
            break;
        default:
            out += kOthers[pick(static_cast<int>(std::size(kOthers)))];
            break;
        }
    }
    return out;
}

TEST(Interpreter, DirectPathsActAsByteAtATime)
{
    // A fixed seed makes every run generate the same streams, so a failing round can be replayed.
    std::mt19937 random(20261212);
    for (int round = 0; round < 24; ++round) {
        // AutoWrap repeats every 2 rounds, ForceASCII every 4 and NRC every 3, so the 24 rounds
        // cover all 12 combinations twice.
        const TerminalFixture::IntSettings settings = {
            {Setting::AutoWrap, round % 2}, {Setting::ForceASCII, (round / 2) % 2}, {Setting::NRC, round % 3 == 0 ? 0 : 3}};
        const std::string stream = RandomHostOutput(random, 6000);

        TerminalFixture reference(settings);
        BytePathCapture capture;
        // The capture takes every byte through the byte-at-a-time path, so the reference shows
        // what the direct paths must match.
        reference.terminal->SetCapture(&capture);
        reference.FeedBytes(stream);
        const std::string expected = reference.Dump();

        // Blocks of 7 put block boundaries inside sequences and text runs far more often than
        // blocks of 2048.
        for (const size_t block : {size_t{2048}, size_t{7}}) {
            TerminalFixture direct(settings);
            direct.FeedInBlocks(stream, block);
            ASSERT_EQ(direct.Dump(), expected) << "round " << round << ", blocks of " << block;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Malformed input leaves the terminal working.

TEST(Interpreter, OverlongSequencesAreHarmless)
{
    TerminalFixture t;
    std::string manyParams = "<ESC>[";
    for (int i = 1; i <= 40; ++i)
        manyParams += std::to_string(i) + ";";
    // Forty parameters, twenty intermediates, values past 32 bits and device-string data 1000
    // bytes over the limit must all be absorbed. Afterwards the parser must be back in Ground with
    // ordinary text written at home.
    t.Feed(manyParams + "1m");
    t.Feed("<ESC>[ !\"#$%&'()*+,-./<=>?:m");      // 20 distinct intermediates
    t.Feed("<ESC>[4294967296;99999999999999999999H");
    t.Feed("<ESC>P" + std::string(CVT420Terminal::kMaxDeviceStringData + 1000, 'a') + "<ESC>\\");
    t.Feed("<ESC>[1;1Hok");
    EXPECT_EQ(t.Row(0), "ok");
    EXPECT_EQ(t.terminal->State(), CVT420Terminal::ParserState::Ground);
}

TEST(Interpreter, OverflowingHostScriptIsDropped)
{
    TerminalFixture t;
    // A script one byte over kMaxDeviceStringData is dropped without a request. A short one ended
    // by the 8-bit string terminator 0x9C still reaches the host.
    t.Feed("<ESC>P$t" + std::string(CVT420Terminal::kMaxDeviceStringData + 1, 'x') + "<ESC>\\");
    EXPECT_TRUE(t.host.Requests().empty());
    t.Feed("<ESC>P$tsys.Sleep(1);\\x9c");
    EXPECT_EQ(t.host.Requests(), std::vector<std::string>{"script host sys.Sleep(1);"});
}

TEST(Interpreter, RandomBytesKeepCursorInside)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        TerminalFixture t({{Setting::AutoWrap, round % 2}});
        std::string noise(20000, '\0');
        for (char& ch : noise)
            ch = static_cast<char>(random() % 4 == 0 ? "\x1b[;?$' #0123456789"[random() % 18] : random());
        t.FeedBytes(noise);
        const int lines = t.settings.GetInt(Setting::Lines);
        const int columns = t.settings.GetInt(Setting::Columns);
        EXPECT_LE(t.terminal->CursorRow(), lines);
        EXPECT_LT(t.terminal->CursorColumn(), columns);
        EXPECT_LT(t.terminal->Screen().CurrentPage(), t.terminal->Screen().Pages());
        // After the noise, a reset and a full erase must leave the terminal writing normally
        // again.
        t.terminal->Reset(false);
        t.Feed("<ESC>[2J<ESC>[Hok");
        EXPECT_EQ(t.Row(0), "ok");
    }
}

} // namespace
