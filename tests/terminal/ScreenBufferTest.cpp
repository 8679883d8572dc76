#include "terminal/CScreenBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = CScreenBuffer::kWidth;
constexpr int kLines = 24;
constexpr int kStatus = kLines;   // the status line as a screen row

// An attribute word derived from the character, so that a test can tell whether attributes
// travelled with their characters.
uint16_t AttrFor(uint16_t ch)
{
    if (ch == CScreenBuffer::kBlankChar)
        return ATTR_DEFAULT;
    return static_cast<uint16_t>(0x3400 | (ch & 0x0F));
}

void Write(CScreenBuffer& buffer, int r, int c, std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<uint16_t>(static_cast<unsigned char>(text[i]));
        buffer.PutCell(r, c + static_cast<int>(i), ch, AttrFor(ch));
    }
}

void FillRow(CScreenBuffer& buffer, int r, char ch)
{
    Write(buffer, r, 0, std::string(kWidth, ch));
}

std::string Read(const CScreenBuffer::Row& row, int c, int length)
{
    std::string text;
    for (int i = c; i < c + length; ++i)
        text.push_back(static_cast<char>(row.chars[i]));
    return text;
}

std::string ReadRow(const CScreenBuffer& buffer, int r, int c = 0, int length = 10)
{
    return Read(buffer.ScreenRow(r), c, length);
}

// The characters of column c in screen rows 0..rows-1, top to bottom.
std::string ReadColumn(const CScreenBuffer& buffer, int c, int rows)
{
    std::string text;
    for (int r = 0; r < rows; ++r)
        text.push_back(static_cast<char>(buffer.ScreenRow(r).chars[c]));
    return text;
}

std::pair<int, int> Collect(CScreenBuffer& buffer)
{
    std::pair<int, int> range;
    buffer.CollectChangedRows(range.first, range.second);
    return range;
}

struct Cell {
    uint16_t ch;
    uint16_t attr;
    bool operator==(const Cell&) const = default;
};

// Characters and attributes of every cell of the current page, row by row.
std::vector<Cell> Snapshot(const CScreenBuffer& buffer)
{
    std::vector<Cell> cells;
    for (int r = 0; r < buffer.Lines(); ++r) {
        const CScreenBuffer::Row row = buffer.ScreenRow(r);
        for (int c = 0; c < kWidth; ++c)
            cells.push_back({row.chars[c], row.attrs[c]});
    }
    return cells;
}

// Gives every cell of the current page its own character and attribute word.
void FillDistinct(CScreenBuffer& buffer)
{
    for (int r = 0; r < buffer.Lines(); ++r)
        for (int c = 0; c < kWidth; ++c)
            buffer.PutCell(r, c, static_cast<uint16_t>(0x100 + r * kWidth + c), static_cast<uint16_t>(r << 8 | c));
}

void ExpectAttributesFollowCharacters(const CScreenBuffer& buffer, int r)
{
    const CScreenBuffer::Row row = buffer.ScreenRow(r);
    for (int c = 0; c < kWidth; ++c)
        ASSERT_EQ(row.attrs[c], AttrFor(row.chars[c])) << "row " << r << " column " << c;
}

class ScreenBufferTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(800); }

    void Reset(int historyCapacity)
    {
        ASSERT_TRUE(buffer.Allocate(CScreenBuffer::kPageRows, historyCapacity, kWidth));
        buffer.SetGeometry(6, kLines);
    }

    // Line attribute that the labelled line i carries.
    static uint16_t LabelledLineAttribute(int i) { return i % 2 ? LINE_DOUBLE_WIDTH : LINE_SINGLE; }

    // Pushes lines labelled "L<first>".."L<first + count - 1>" through screen row 0.
    void PushLabelled(int first, int count)
    {
        for (int i = first; i < first + count; ++i) {
            buffer.Erase(0, 1, -1, -1);
            Write(buffer, 0, 0, "L" + std::to_string(i));
            buffer.SetLineAttribute(0, LabelledLineAttribute(i));
            buffer.PushToHistory(0);
        }
    }

    std::string Label(int g) const
    {
        const std::string text = Read(buffer.Line(g), 0, 8);
        return text.substr(0, text.find(' '));
    }

    // Expects history to hold exactly the labelled lines first..last, oldest first.
    void ExpectHistory(int first, int last) const
    {
        ASSERT_EQ(buffer.HistoryCount(), last - first + 1);
        for (int g = 0; g < buffer.HistoryCount(); ++g) {
            ASSERT_EQ(Label(g), "L" + std::to_string(first + g)) << "history line " << g;
            ASSERT_EQ(buffer.Line(g).lineAttribute, LabelledLineAttribute(first + g)) << "history line " << g;
        }
    }

    CScreenBuffer buffer;
};

// ---- Lifecycle and geometry ----

TEST(ScreenBufferLifecycle, StartsWithDefaultGeometryAndBlankStatusLineBeforeAllocate)
{
    CScreenBuffer buffer;
    EXPECT_EQ(buffer.Pages(), 6);
    EXPECT_EQ(buffer.Lines(), 24);
    EXPECT_EQ(buffer.CurrentPage(), 0);
    EXPECT_EQ(ReadRow(buffer, 24, 0, kWidth), std::string(kWidth, ' '));
    EXPECT_EQ(buffer.ScreenRow(24).attrs[kWidth - 1], ATTR_DEFAULT);

    buffer.ResizeHistory(100);   // nothing to resize yet
    EXPECT_EQ(buffer.HistoryCapacity(), 0);
    EXPECT_EQ(buffer.HistoryCount(), 0);
}

TEST(ScreenBufferLifecycle, AllocateRejectsAnotherLayout)
{
    CScreenBuffer buffer;
    EXPECT_FALSE(buffer.Allocate(100, 800, kWidth));
    EXPECT_FALSE(buffer.Allocate(CScreenBuffer::kPageRows, 800, 80));
}

TEST_F(ScreenBufferTest, AllocateAgainDiscardsPagesHistoryAndLineAttributes)
{
    Write(buffer, 3, 5, "text");
    buffer.SetLineAttribute(3, LINE_DOUBLE_WIDTH);
    PushLabelled(0, 3);

    ASSERT_TRUE(buffer.Allocate(CScreenBuffer::kPageRows, 50, kWidth));

    EXPECT_EQ(ReadRow(buffer, 3), std::string(10, ' '));
    EXPECT_EQ(buffer.ScreenRow(3).attrs[5], ATTR_DEFAULT);
    EXPECT_EQ(buffer.LineWord(3), 0);
    EXPECT_EQ(buffer.HistoryCount(), 0);
    EXPECT_EQ(buffer.HistoryCapacity(), 50);
    EXPECT_EQ(Collect(buffer), std::make_pair(-1, -1));
}

TEST_F(ScreenBufferTest, SetGeometryKeepsThePageOnlyWhileItExists)
{
    buffer.SwitchPage(2);
    buffer.SetGeometry(4, 36);
    EXPECT_EQ(buffer.CurrentPage(), 2);
    buffer.SetGeometry(2, 72);
    EXPECT_EQ(buffer.CurrentPage(), 0);
}

TEST_F(ScreenBufferTest, SwitchPageIgnoresPagesOutOfRange)
{
    buffer.SwitchPage(3);
    for (int page : {-1, 6, 100}) {
        buffer.SwitchPage(page);
        EXPECT_EQ(buffer.CurrentPage(), 3) << "page " << page;
    }
}

TEST_F(ScreenBufferTest, SwitchPageShowsThatPagesRowsAndMarksThemAllChanged)
{
    Write(buffer, 0, 0, "page0");
    buffer.SwitchPage(2);
    Write(buffer, 0, 0, "page2");
    buffer.SwitchPage(0);
    Collect(buffer);

    buffer.SwitchPage(2);

    EXPECT_EQ(ReadRow(buffer, 0, 0, 5), "page2");
    EXPECT_EQ(Collect(buffer), std::make_pair(0, kLines - 1));
    buffer.SwitchPage(0);
    EXPECT_EQ(ReadRow(buffer, 0, 0, 5), "page0");
}

TEST_F(ScreenBufferTest, ClearPagesBlanksEveryPageAndMarksRowsChangedButKeepsHistory)
{
    PushLabelled(0, 2);
    Write(buffer, 5, 0, "x");
    buffer.SetLineAttribute(5, LINE_DOUBLE_WIDTH);
    buffer.SwitchPage(5);
    Write(buffer, kLines - 1, kWidth - 1, "y");
    buffer.SwitchPage(0);
    Collect(buffer);

    buffer.ClearPages();

    EXPECT_EQ(ReadRow(buffer, 5, 0, 1), " ");
    EXPECT_EQ(buffer.LineAttribute(buffer.HistoryCount() + 5), LINE_SINGLE);
    EXPECT_EQ(Collect(buffer), std::make_pair(0, kLines - 1));
    buffer.SwitchPage(5);
    EXPECT_EQ(ReadRow(buffer, kLines - 1, kWidth - 1, 1), " ");
    EXPECT_EQ(buffer.ScreenRow(kLines - 1).attrs[kWidth - 1], ATTR_DEFAULT);
    ExpectHistory(0, 1);
}

// ---- History ----

TEST_F(ScreenBufferTest, NoHistoryCapacityKeepsNothing)
{
    Reset(0);
    Write(buffer, 0, 0, "text");
    buffer.PushToHistory(0);
    buffer.PushScreenToHistory(kWidth);

    EXPECT_EQ(buffer.HistoryCount(), 0);
    EXPECT_FALSE(buffer.TakeHistoryChanged());
    EXPECT_EQ(Read(buffer.Line(0), 0, 4), "text");   // global line 0 is the page's first row
}

TEST_F(ScreenBufferTest, StatusLineIsNeverPushed)
{
    Write(buffer, kStatus, 0, "status");
    buffer.PushToHistory(kStatus);
    EXPECT_EQ(buffer.HistoryCount(), 0);
    EXPECT_FALSE(buffer.TakeHistoryChanged());
}

TEST_F(ScreenBufferTest, PushCopiesTheRowWithItsLineAttributeAndRaisesHistoryChanged)
{
    Write(buffer, 4, 0, "wide");
    buffer.SetLineAttribute(4, LINE_DOUBLE_WIDTH);
    buffer.PushToHistory(4);

    ASSERT_EQ(buffer.HistoryCount(), 1);
    const CScreenBuffer::Row line = buffer.Line(0);
    EXPECT_EQ(Read(line, 0, 4), "wide");
    EXPECT_EQ(line.attrs[0], AttrFor('w'));
    EXPECT_EQ(line.lineAttribute, LINE_DOUBLE_WIDTH);
    EXPECT_TRUE(buffer.TakeHistoryChanged());
    EXPECT_FALSE(buffer.TakeHistoryChanged());

    Write(buffer, 4, 0, "new!");   // the history line is a copy
    EXPECT_EQ(Read(buffer.Line(0), 0, 4), "wide");
}

TEST_F(ScreenBufferTest, FullRingOverwritesItsOldestLine)
{
    Reset(5);
    PushLabelled(0, 6);
    ExpectHistory(1, 5);

    PushLabelled(6, 7);   // wraps around more than once more
    ExpectHistory(8, 12);
}

TEST_F(ScreenBufferTest, ClearHistoryEmptiesTheRing)
{
    Reset(5);
    PushLabelled(0, 7);
    buffer.ClearHistory();
    EXPECT_EQ(buffer.HistoryCount(), 0);

    PushLabelled(10, 2);
    ExpectHistory(10, 11);
}

TEST_F(ScreenBufferTest, PushScreenStopsAtTheLastRowWithTextInTheGivenColumns)
{
    Write(buffer, 0, 0, "L0");
    Write(buffer, 2, 79, "L2");     // column 79 counts for 80 columns
    Write(buffer, 5, 100, "x");     // beyond the columns looked at
    buffer.PutCell(4, 0, ' ', ATTR_REVERSE);   // attributes do not count

    buffer.PushScreenToHistory(80);

    ASSERT_EQ(buffer.HistoryCount(), 3);
    EXPECT_EQ(Label(0), "L0");
    EXPECT_EQ(Read(buffer.Line(2), 79, 2), "L2");
}

TEST_F(ScreenBufferTest, PushScreenOfABlankPagePushesNothing)
{
    buffer.PutCell(3, 3, ' ', ATTR_REVERSE | ATTR_BLINK);
    buffer.PushScreenToHistory(kWidth);
    EXPECT_EQ(buffer.HistoryCount(), 0);
    EXPECT_FALSE(buffer.TakeHistoryChanged());
}

struct ResizeCase {
    const char* name;
    int capacity;
    int pushedBefore;
    int newCapacity;
    int pushedAfter;
    int expectedCount;   // the newest lines of all pushed that history holds at the end
};

class ScreenBufferResize : public ScreenBufferTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ScreenBufferResize, KeepsTheNewestLinesInOrderAndGoesOnFillingTheRing)
{
    const ResizeCase& test = GetParam();
    Reset(test.capacity);
    Write(buffer, 7, 0, "page row");
    buffer.SetLineAttribute(7, LINE_DOUBLE_TOP);
    PushLabelled(0, test.pushedBefore);

    buffer.ResizeHistory(test.newCapacity);
    PushLabelled(test.pushedBefore, test.pushedAfter);

    EXPECT_EQ(buffer.HistoryCapacity(), test.newCapacity);
    const int total = test.pushedBefore + test.pushedAfter;
    ExpectHistory(total - test.expectedCount, total - 1);
    EXPECT_EQ(Read(buffer.Line(buffer.HistoryCount() + 7), 0, 8), "page row");
    EXPECT_EQ(buffer.LineAttribute(buffer.HistoryCount() + 7), LINE_DOUBLE_TOP);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenBufferResize,
    ::testing::Values(
        ResizeCase{"ShrinkFullWrappedRing", 800, 850, 100, 0, 100},
        ResizeCase{"ShrinkThenKeepPushing", 800, 850, 100, 30, 100},
        ResizeCase{"ShrinkToExactlyTheCount", 10, 6, 6, 3, 6},
        ResizeCase{"GrowWrappedRingKeepsAll", 100, 150, 800, 10, 110},
        ResizeCase{"GrowPartlyFilledRing", 5, 3, 8, 6, 8},
        ResizeCase{"EmptyHistory", 800, 0, 50, 3, 3},
        ResizeCase{"ToNoHistory", 20, 10, 0, 3, 0},
        ResizeCase{"FromNoHistory", 0, 5, 20, 3, 3}),
    [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

TEST_F(ScreenBufferTest, ResizeToTheSameCapacityChangesNothing)
{
    Reset(5);
    PushLabelled(0, 8);
    buffer.ResizeHistory(5);
    PushLabelled(8, 1);
    ExpectHistory(4, 8);
}

// ---- Global lines ----

TEST_F(ScreenBufferTest, GlobalLinesRunThroughHistoryPageAndStatusLine)
{
    PushLabelled(0, 3);
    buffer.SwitchPage(1);
    Write(buffer, 0, 0, "P1R0");
    buffer.SetLineAttribute(kLines - 1, LINE_DOUBLE_BOTTOM);
    Write(buffer, kStatus, 0, "STAT");

    EXPECT_EQ(Label(2), "L2");
    EXPECT_EQ(Read(buffer.Line(3), 0, 4), "P1R0");
    EXPECT_EQ(buffer.LineAttribute(3 + kLines - 1), LINE_DOUBLE_BOTTOM);
    EXPECT_EQ(buffer.Line(3 + kLines - 1).lineAttribute, LINE_DOUBLE_BOTTOM);

    const CScreenBuffer::Row status = buffer.Line(3 + kLines);
    ASSERT_TRUE(status);
    EXPECT_EQ(Read(status, 0, 4), "STAT");
    EXPECT_EQ(status.lineAttribute, LINE_SINGLE);

    EXPECT_FALSE(buffer.Line(3 + kLines + 1));
    EXPECT_FALSE(buffer.Line(-1));
}

TEST_F(ScreenBufferTest, StatusLineIgnoresLineAttributes)
{
    buffer.SetLineAttribute(kStatus, LINE_DOUBLE_WIDTH);
    EXPECT_EQ(buffer.ScreenRow(kStatus).lineAttribute, LINE_SINGLE);
    EXPECT_EQ(buffer.LineWord(kLines), 0);
    EXPECT_EQ(Collect(buffer), std::make_pair(-1, -1));
}

// ---- Writing and change tracking ----

TEST_F(ScreenBufferTest, PutTextRunWritesTheRunWithOneAttributeAndStopsAtAControl)
{
    const uint8_t run[] = {'a', 'b', 'c', 0xE9, '\r', 'x'};
    Write(buffer, 2, 0, "0123456789");
    Collect(buffer);

    EXPECT_EQ(buffer.PutTextRun(2, 3, run, 6, ATTR_LINEDRAW | ATTR_BOLD, TextBytes::AsciiAndGR), 4);

    const CScreenBuffer::Row row = buffer.ScreenRow(2);
    EXPECT_EQ(Read(row, 0, 10), std::string("012abc\xe9") + "789");
    EXPECT_EQ(row.chars[6], 0x00E9);
    for (int c = 3; c < 7; ++c)
        EXPECT_EQ(row.attrs[c], ATTR_LINEDRAW | ATTR_BOLD) << "column " << c;
    EXPECT_EQ(row.attrs[2], AttrFor('2'));
    EXPECT_EQ(row.attrs[7], AttrFor('7'));
    EXPECT_EQ(Collect(buffer), std::make_pair(2, 2));
}

struct ChangeCase {
    const char* name;
    std::function<void(CScreenBuffer&)> write;
    std::pair<int, int> expected;
};

class ScreenBufferChanges : public ScreenBufferTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ScreenBufferChanges, CollectReportsTheChangedRangeOnceAndClearsIt)
{
    GetParam().write(buffer);
    EXPECT_EQ(Collect(buffer), GetParam().expected);
    EXPECT_EQ(Collect(buffer), std::make_pair(-1, -1));
    for (int r = 0; r <= kLines; ++r)
        EXPECT_EQ(buffer.LineWord(r) & LINE_CHANGED, 0) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenBufferChanges,
    ::testing::Values(
        ChangeCase{"NothingWritten", [](CScreenBuffer&) {}, {-1, -1}},
        ChangeCase{"OnlyStatusLine", [](CScreenBuffer& b) { b.PutCell(kStatus, 0, 'x', ATTR_DEFAULT); }, {kStatus, kStatus}},
        ChangeCase{"TwoRowsApart",
                   [](CScreenBuffer& b) {
                       b.PutCell(7, 0, 'x', ATTR_DEFAULT);
                       b.PutCell(3, 0, 'x', ATTR_DEFAULT);
                   },
                   {3, 7}},
        ChangeCase{"RowAndStatusLine",
                   [](CScreenBuffer& b) {
                       b.PutCell(5, 0, 'x', ATTR_DEFAULT);
                       b.Erase(kStatus, 1, 0, 3);
                   },
                   {5, kStatus}},
        ChangeCase{"LineAttribute", [](CScreenBuffer& b) { b.SetLineAttribute(kLines - 1, LINE_DOUBLE_WIDTH); },
                   {kLines - 1, kLines - 1}},
        ChangeCase{"CopyToAnotherPage", [](CScreenBuffer& b) { b.CopyRect(0, 0, 0, 3, 9, 1, 0, 0); }, {-1, -1}},
        ChangeCase{"PushToHistory", [](CScreenBuffer& b) { b.PushToHistory(0); }, {-1, -1}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---- Erasing ----

TEST_F(ScreenBufferTest, WholeRowEraseBlanksAllColumnsAndMakesRowsSingleWidth)
{
    FillRow(buffer, 2, 'X');
    buffer.SwitchPage(1);
    for (int r = 2; r <= 4; ++r) {
        FillRow(buffer, r, 'X');
        buffer.SetLineAttribute(r, LINE_DOUBLE_WIDTH);
    }
    Collect(buffer);

    buffer.Erase(2, 2, -1, -1);

    for (int r = 2; r <= 3; ++r) {
        EXPECT_EQ(ReadRow(buffer, r, 0, kWidth), std::string(kWidth, ' ')) << "row " << r;
        EXPECT_EQ(buffer.ScreenRow(r).attrs[kWidth - 1], ATTR_DEFAULT);
        EXPECT_EQ(buffer.LineWord(r), LINE_CHANGED);
    }
    EXPECT_EQ(ReadRow(buffer, 4, kWidth - 1, 1), "X");
    EXPECT_EQ(buffer.ScreenRow(4).lineAttribute, LINE_DOUBLE_WIDTH);
    EXPECT_EQ(Collect(buffer), std::make_pair(2, 3));
    buffer.SwitchPage(0);
    EXPECT_EQ(ReadRow(buffer, 2, 0, 1), "X");
}

TEST_F(ScreenBufferTest, PartialEraseKeepsDoubleWidth)
{
    FillRow(buffer, 6, 'X');
    buffer.SetLineAttribute(6, LINE_DOUBLE_WIDTH);
    Collect(buffer);

    buffer.Erase(6, 1, 2, 5);

    EXPECT_EQ(ReadRow(buffer, 6), "XX    XXXX");
    EXPECT_EQ(buffer.ScreenRow(6).attrs[3], ATTR_DEFAULT);
    EXPECT_EQ(buffer.LineWord(6), LINE_DOUBLE_WIDTH | LINE_CHANGED);
}

struct StatusEraseCase {
    const char* name;
    int left;
    int right;
    std::string expectedStart;   // columns 0..9
    char expectedLast;           // column 131
};

class ScreenBufferStatusErase : public ScreenBufferTest, public ::testing::WithParamInterface<StatusEraseCase> {};

TEST_P(ScreenBufferStatusErase, ErasesOnlyTheStatusLine)
{
    const StatusEraseCase& test = GetParam();
    FillRow(buffer, kStatus, 'S');
    buffer.SwitchPage(1);   // page 1 lies right after the status row's place
    FillRow(buffer, 0, 'P');
    FillRow(buffer, 1, 'P');
    buffer.SwitchPage(0);
    FillRow(buffer, kLines - 1, 'B');
    Collect(buffer);

    buffer.Erase(kStatus, 3, test.left, test.right);

    EXPECT_EQ(ReadRow(buffer, kStatus), test.expectedStart);
    EXPECT_EQ(ReadRow(buffer, kStatus, kWidth - 1, 1), std::string(1, test.expectedLast));
    EXPECT_EQ(ReadRow(buffer, kLines - 1, 0, 1), "B");
    EXPECT_EQ(Collect(buffer), std::make_pair(kStatus, kStatus));
    buffer.SwitchPage(1);
    EXPECT_EQ(ReadRow(buffer, 0, 0, kWidth), std::string(kWidth, 'P'));
    EXPECT_EQ(ReadRow(buffer, 1, 0, kWidth), std::string(kWidth, 'P'));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenBufferStatusErase,
                         ::testing::Values(StatusEraseCase{"WholeLine", -1, -1, "          ", ' '},
                                           StatusEraseCase{"Columns", 3, 5, "SSS   SSSS", 'S'}),
                         [](const ::testing::TestParamInfo<StatusEraseCase>& info) { return std::string(info.param.name); });

TEST_F(ScreenBufferTest, SelectiveEraseLeavesProtectedCellsWithTheirAttributes)
{
    const uint16_t kProtected = ATTR_PROTECTED | ATTR_BOLD | ATTR_REVERSE | 0x2500;
    Write(buffer, 8, 0, "uuuuuuuu");
    for (int c : {1, 4})
        buffer.PutCell(8, c, 'P', kProtected);
    buffer.PutCell(8, 3, 'u', ATTR_UNDERLINE | ATTR_BLINK | 0x1200);
    Collect(buffer);

    buffer.SelectiveErase(8, 1, 1, 6);

    const CScreenBuffer::Row row = buffer.ScreenRow(8);
    EXPECT_EQ(Read(row, 0, 8), "uP  P  u");
    EXPECT_EQ(row.attrs[1], kProtected);
    EXPECT_EQ(row.attrs[4], kProtected);
    EXPECT_EQ(row.attrs[3], ATTR_DEFAULT);
    EXPECT_EQ(row.attrs[7], AttrFor('u'));
    EXPECT_EQ(Collect(buffer), std::make_pair(8, 8));
}

// ---- Moving cells within rows ----

struct MoveCellsCase {
    const char* name;
    int srcFirst;
    int srcLast;
    int dstFirst;
    bool blankVacated;
    std::string expected;   // columns 0..9 of "ABCDEFGHIJ" afterwards
};

class ScreenBufferMoveCells : public ScreenBufferTest, public ::testing::WithParamInterface<MoveCellsCase> {};

TEST_P(ScreenBufferMoveCells, MovesCellsWithTheirAttributesInEveryRow)
{
    const MoveCellsCase& test = GetParam();
    for (int r = 3; r <= 6; ++r)
        Write(buffer, r, 0, "ABCDEFGHIJ");
    Collect(buffer);

    buffer.MoveCells(3, 3, test.srcFirst, test.srcLast, test.dstFirst, test.blankVacated);

    for (int r = 3; r <= 5; ++r) {
        EXPECT_EQ(ReadRow(buffer, r), test.expected) << "row " << r;
        ExpectAttributesFollowCharacters(buffer, r);
    }
    EXPECT_EQ(ReadRow(buffer, 6), "ABCDEFGHIJ");
    EXPECT_EQ(Collect(buffer), std::make_pair(3, 5));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenBufferMoveCells,
    ::testing::Values(MoveCellsCase{"InsertBlanks", 2, 7, 4, true, "AB  CDEFGH"},
                      MoveCellsCase{"DeleteCharacters", 4, 9, 2, true, "ABEFGHIJ  "},
                      MoveCellsCase{"RightWithoutBlanking", 2, 7, 4, false, "ABCDCDEFGH"},
                      MoveCellsCase{"LeftWithoutBlanking", 4, 9, 2, false, "ABEFGHIJIJ"},
                      MoveCellsCase{"RightByOneOverlapping", 0, 8, 1, true, " ABCDEFGHI"},
                      MoveCellsCase{"LeftByOneOverlapping", 1, 9, 0, true, "BCDEFGHIJ "},
                      MoveCellsCase{"UpToTheLastColumn", 0, 9, kWidth - 10, true, "          "}),
    [](const ::testing::TestParamInfo<MoveCellsCase>& info) { return std::string(info.param.name); });

TEST_F(ScreenBufferTest, MoveCellsOnTheStatusLineTouchesOnlyThatRow)
{
    Write(buffer, kStatus, 0, "ABCDEFGHIJ");
    buffer.SwitchPage(1);
    Write(buffer, 0, 0, "ABCDEFGHIJ");
    Write(buffer, 1, 0, "ABCDEFGHIJ");
    buffer.SwitchPage(0);
    Collect(buffer);

    buffer.MoveCells(kStatus, 3, 0, 8, 1, true);

    EXPECT_EQ(ReadRow(buffer, kStatus), " ABCDEFGHI");
    EXPECT_EQ(Collect(buffer), std::make_pair(kStatus, kStatus));
    buffer.SwitchPage(1);
    EXPECT_EQ(ReadRow(buffer, 0), "ABCDEFGHIJ");
    EXPECT_EQ(ReadRow(buffer, 1), "ABCDEFGHIJ");
}

// ---- Moving rows ----

struct MoveRowsCase {
    const char* name;
    int dstRow;
    int srcRow;
    int n;
    int left;
    int right;
    bool blankVacated;
    std::string inside;    // column 5 of rows 0..5, which start as "ABCDEF"
    std::string outside;   // column 100
    std::pair<int, int> changed;
};

class ScreenBufferMoveRows : public ScreenBufferTest, public ::testing::WithParamInterface<MoveRowsCase> {};

TEST_P(ScreenBufferMoveRows, MovesTheColumnsOfTheBlockAndBlanksWhatItUncovered)
{
    const MoveRowsCase& test = GetParam();
    for (int r = 0; r < 6; ++r)
        FillRow(buffer, r, static_cast<char>('A' + r));
    Collect(buffer);

    buffer.MoveRows(test.dstRow, test.srcRow, test.n, test.left, test.right, test.blankVacated);

    EXPECT_EQ(ReadColumn(buffer, 5, 6), test.inside);
    EXPECT_EQ(ReadColumn(buffer, 100, 6), test.outside);
    for (int r = 0; r < 6; ++r)
        ExpectAttributesFollowCharacters(buffer, r);
    EXPECT_EQ(Collect(buffer), test.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenBufferMoveRows,
    ::testing::Values(
        MoveRowsCase{"ScrollUp", 1, 2, 3, 0, kWidth - 1, true, "ACDE F", "ACDE F", {1, 4}},
        MoveRowsCase{"ScrollDown", 2, 1, 3, 0, kWidth - 1, true, "A BCDF", "A BCDF", {1, 4}},
        MoveRowsCase{"ScrollUpByTwo", 0, 2, 4, 0, kWidth - 1, true, "CDEF  ", "CDEF  ", {0, 5}},
        MoveRowsCase{"ScrollDownByTwo", 2, 0, 4, 0, kWidth - 1, true, "  ABCD", "  ABCD", {0, 5}},
        MoveRowsCase{"WithoutBlanking", 1, 2, 3, 0, kWidth - 1, false, "ACDEEF", "ACDEEF", {1, 3}},
        MoveRowsCase{"DisjointBlocks", 0, 3, 2, 0, kWidth - 1, false, "DECDEF", "DECDEF", {0, 1}},
        MoveRowsCase{"LeftColumnsUp", 1, 2, 3, 0, 9, true, "ACDE F", "ABCDEF", {1, 4}},
        MoveRowsCase{"LeftColumnsDown", 2, 1, 3, 0, 9, true, "A BCDF", "ABCDEF", {1, 4}},
        MoveRowsCase{"RightColumnsUp", 1, 2, 3, 10, kWidth - 1, true, "ABCDEF", "ACDE F", {1, 4}},
        MoveRowsCase{"MiddleColumnsDown", 2, 0, 4, 3, 120, true, "  ABCD", "  ABCD", {0, 5}}),
    [](const ::testing::TestParamInfo<MoveRowsCase>& info) { return std::string(info.param.name); });

TEST_F(ScreenBufferTest, MoveRowsCarriesLineAttributesAndUncoveredRowsKeepTheirOwn)
{
    struct Case {
        int dstRow;
        int srcRow;
        int left;
        std::vector<uint16_t> expected;   // line attributes of rows 0..5
    };
    const std::vector<uint16_t> before = {LINE_SINGLE, LINE_DOUBLE_WIDTH, LINE_DOUBLE_TOP,
                                          LINE_DOUBLE_BOTTOM, LINE_DOUBLE_WIDTH, LINE_SINGLE};
    const Case cases[] = {
        // Rows 1..4 scroll up by one: row 4 is uncovered and keeps its double width.
        {1, 2, 0, {LINE_SINGLE, LINE_DOUBLE_TOP, LINE_DOUBLE_BOTTOM, LINE_DOUBLE_WIDTH, LINE_DOUBLE_WIDTH, LINE_SINGLE}},
        // Rows 1..4 scroll down by one: row 1 is uncovered and keeps its double width.
        {2, 1, 0, {LINE_SINGLE, LINE_DOUBLE_WIDTH, LINE_DOUBLE_WIDTH, LINE_DOUBLE_TOP, LINE_DOUBLE_BOTTOM, LINE_SINGLE}},
        // Partial columns move the line words as well.
        {1, 2, 10, {LINE_SINGLE, LINE_DOUBLE_TOP, LINE_DOUBLE_BOTTOM, LINE_DOUBLE_WIDTH, LINE_DOUBLE_WIDTH, LINE_SINGLE}},
    };
    for (const Case& test : cases) {
        for (int r = 0; r < 6; ++r)
            buffer.SetLineAttribute(r, before[r]);
        Collect(buffer);

        buffer.MoveRows(test.dstRow, test.srcRow, 3, test.left, kWidth - 1, true);

        for (int r = 0; r < 6; ++r) {
            EXPECT_EQ(buffer.ScreenRow(r).lineAttribute, test.expected[r])
                << "dst " << test.dstRow << " src " << test.srcRow << " left " << test.left << " row " << r;
        }
        EXPECT_TRUE(buffer.LineWord(4) & LINE_CHANGED);
        EXPECT_TRUE(buffer.LineWord(1) & LINE_CHANGED);
    }
}

TEST_F(ScreenBufferTest, MoveRowsIgnoresTheStatusLine)
{
    Write(buffer, kStatus, 0, "status");
    Write(buffer, kLines - 1, 0, "bottom");
    Collect(buffer);

    buffer.MoveRows(kLines - 1, kStatus, 1, 0, kWidth - 1, true);
    buffer.MoveRows(kStatus, kLines - 1, 1, 0, kWidth - 1, true);

    EXPECT_EQ(ReadRow(buffer, kStatus, 0, 6), "status");
    EXPECT_EQ(ReadRow(buffer, kLines - 1, 0, 6), "bottom");
    EXPECT_EQ(Collect(buffer), std::make_pair(-1, -1));
}

TEST_F(ScreenBufferTest, MoveRowsStaysOnTheCurrentPage)
{
    buffer.SwitchPage(1);
    for (int r = 0; r < kLines; ++r)
        FillRow(buffer, r, static_cast<char>('a' + r));
    buffer.SwitchPage(0);
    FillRow(buffer, kLines - 1, 'z');
    buffer.SwitchPage(1);

    buffer.MoveRows(0, 1, kLines - 1, 0, kWidth - 1, true);

    EXPECT_EQ(ReadColumn(buffer, 0, 3), "bcd");
    EXPECT_EQ(ReadRow(buffer, kLines - 1, 0, 1), " ");
    buffer.SwitchPage(0);
    EXPECT_EQ(ReadRow(buffer, kLines - 1, 0, 1), "z");
}

// ---- Rectangles ----

struct RectCase {
    const char* name;
    std::function<void(CScreenBuffer&, int top, int left, int bottom, int right)> apply;
    std::function<Cell(Cell)> inside;   // what a cell inside the rectangle becomes
};

class ScreenBufferRect : public ScreenBufferTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(ScreenBufferRect, ChangesExactlyTheCellsOfTheRectangle)
{
    constexpr int top = 2, left = 3, bottom = 4, right = 6;
    FillDistinct(buffer);
    Collect(buffer);
    const std::vector<Cell> before = Snapshot(buffer);

    GetParam().apply(buffer, top, left, bottom, right);

    const std::vector<Cell> after = Snapshot(buffer);
    for (int r = 0; r < kLines; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            const size_t i = static_cast<size_t>(r) * kWidth + c;
            const bool inRect = r >= top && r <= bottom && c >= left && c <= right;
            ASSERT_EQ(after[i], inRect ? GetParam().inside(before[i]) : before[i]) << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(Collect(buffer), std::make_pair(top, bottom));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenBufferRect,
    ::testing::Values(
        RectCase{"Fill", [](CScreenBuffer& b, int t, int l, int bt, int r) { b.FillRect(t, l, bt, r, '#', ATTR_REVERSE); },
                 [](Cell) { return Cell{'#', ATTR_REVERSE}; }},
        RectCase{"SetAttributes",
                 [](CScreenBuffer& b, int t, int l, int bt, int r) { b.SetAttributes(t, l, bt, r, ATTR_BOLD | 0x0200); },
                 [](Cell cell) { return Cell{cell.ch, ATTR_BOLD | 0x0200}; }},
        RectCase{"ToggleAttributes",
                 [](CScreenBuffer& b, int t, int l, int bt, int r) { b.ToggleAttributes(t, l, bt, r, ATTR_REVERSE | ATTR_BLINK); },
                 [](Cell cell) { return Cell{cell.ch, static_cast<uint16_t>(cell.attr ^ (ATTR_REVERSE | ATTR_BLINK))}; }}),
    [](const ::testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

struct CopyCase {
    const char* name;
    int dstTop;
    int dstLeft;
};

class ScreenBufferCopyRect : public ScreenBufferTest, public ::testing::WithParamInterface<CopyCase> {};

// Every destination cell gets what its source cell held before the copy, however the two overlap.
TEST_P(ScreenBufferCopyRect, CopiesAsFromASnapshotOnTheSamePage)
{
    constexpr int top = 4, left = 10, bottom = 9, right = 30;
    const CopyCase& test = GetParam();
    buffer.SwitchPage(2);
    FillDistinct(buffer);
    Collect(buffer);
    const std::vector<Cell> before = Snapshot(buffer);

    buffer.CopyRect(2, top, left, bottom, right, 2, test.dstTop, test.dstLeft);

    std::vector<Cell> expected = before;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            expected[static_cast<size_t>(test.dstTop + r - top) * kWidth + test.dstLeft + c - left] =
                before[static_cast<size_t>(r) * kWidth + c];
    EXPECT_EQ(Snapshot(buffer), expected);
    EXPECT_EQ(Collect(buffer), std::make_pair(test.dstTop, test.dstTop + bottom - top));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenBufferCopyRect,
                         ::testing::Values(CopyCase{"DownRight", 6, 14}, CopyCase{"DownLeft", 6, 5},
                                           CopyCase{"UpLeft", 2, 5}, CopyCase{"UpRight", 1, 14},
                                           CopyCase{"SameRowsRight", 4, 15}, CopyCase{"SameRowsLeft", 4, 3},
                                           CopyCase{"StraightDown", 7, 10}, CopyCase{"StraightUp", 1, 10}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST_F(ScreenBufferTest, CopyRectBetweenPagesLeavesTheSourceAlone)
{
    FillDistinct(buffer);
    const std::vector<Cell> source = Snapshot(buffer);

    buffer.CopyRect(0, 0, 0, kLines - 1, kWidth - 1, 3, 0, 0);

    EXPECT_EQ(Snapshot(buffer), source);
    buffer.SwitchPage(3);
    EXPECT_EQ(Snapshot(buffer), source);
}

// ---- Reading ----

TEST_F(ScreenBufferTest, TextReadsTheCurrentPageJoiningRowsWithLineFeedCarriageReturn)
{
    Write(buffer, 2, 0, "page 0 row 2");
    buffer.SwitchPage(1);
    Write(buffer, 2, 0, "hello");
    Write(buffer, 3, 0, "world");
    buffer.PutCell(3, 5, 0x2541, ATTR_LINEDRAW);   // low 8 bits: 'A'

    EXPECT_EQ(buffer.Text(2, 0, 3, 5), "hello \n\rworldA");
    EXPECT_EQ(buffer.Text(2, 1, 2, 3), "ell");
}

TEST_F(ScreenBufferTest, BlinkPresentLooksAtTheGivenLinesUpToTheStatusLine)
{
    buffer.PutCell(0, 7, 'b', ATTR_BLINK | ATTR_DEFAULT);
    buffer.PushToHistory(0);
    buffer.Erase(0, 1, -1, -1);
    buffer.PutCell(kStatus, kWidth - 1, 's', ATTR_BLINK);
    const int status = 1 + kLines;

    EXPECT_TRUE(buffer.BlinkPresent(0, 1));
    EXPECT_FALSE(buffer.BlinkPresent(1, kLines));
    EXPECT_TRUE(buffer.BlinkPresent(1, kLines + 1));
    EXPECT_TRUE(buffer.BlinkPresent(status, 1000));
    EXPECT_FALSE(buffer.BlinkPresent(status + 1, 5));
}

struct FindCase {
    const char* name;
    std::u16string pattern;
    int g;
    int from;
    int to;
    bool forward;
    bool caseSensitive;
    int expected;
};

class ScreenBufferFind : public ScreenBufferTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(ScreenBufferFind, FindsThePatternInsideTheColumnRange)
{
    // History line 0, then page row 0 as global line 1.
    Write(buffer, 0, 0, "Hello hello HELLO");
    buffer.PushToHistory(0);
    buffer.Erase(0, 1, -1, -1);
    const std::string accented = "x \xc9T\xc9 \xe9t\xe9";
    buffer.PutTextRun(0, 0, reinterpret_cast<const uint8_t*>(accented.data()), static_cast<int>(accented.size()),
                      ATTR_DEFAULT, TextBytes::AsciiAndGR);

    const FindCase& test = GetParam();
    EXPECT_EQ(buffer.Find(reinterpret_cast<const uint16_t*>(test.pattern.data()), static_cast<int>(test.pattern.size()),
                          test.g, test.from, test.to, test.forward, test.caseSensitive),
              test.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenBufferFind,
    ::testing::Values(FindCase{"ForwardCaseSensitive", u"hello", 0, 0, 131, true, true, 6},
                      FindCase{"ForwardIgnoringCase", u"hello", 0, 0, 131, true, false, 0},
                      FindCase{"ForwardFromAColumn", u"hello", 0, 1, 131, true, false, 6},
                      FindCase{"BackwardIgnoringCase", u"hello", 0, 0, 131, false, false, 12},
                      FindCase{"BackwardCaseSensitive", u"Hello", 0, 0, 131, false, true, 0},
                      FindCase{"BackwardStopsAtFrom", u"hello", 0, 13, 131, false, false, -1},
                      FindCase{"MatchEndingAtTo", u"HELLO", 0, 0, 16, true, true, 12},
                      FindCase{"MatchPastTo", u"HELLO", 0, 0, 15, true, true, -1},
                      FindCase{"BackwardMatchPastTo", u"hello", 0, 0, 15, false, false, 6},
                      FindCase{"Latin1IgnoringCase", u"\u00e9t\u00e9", 1, 0, 131, true, false, 2},
                      FindCase{"Latin1CaseSensitive", u"\u00e9t\u00e9", 1, 0, 131, true, true, 6},
                      FindCase{"EmptyPattern", u"", 0, 0, 131, true, false, -1},
                      FindCase{"PastTheStatusLine", u"x", 2 + kLines, 0, 131, true, false, -1}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

} // namespace
