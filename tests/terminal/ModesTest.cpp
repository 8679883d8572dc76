// Renditions, modes, reports, media copy, save and restore of the cursor, soft reset and
// answerback, driven through the terminal's byte-stream entry on a fresh 24x80 terminal.

#include "TerminalFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Requests = std::vector<std::string>;

// ---------------------------------------------------------------------------------------
// Select graphic rendition

struct RenditionCase {
    // Label handed to SCOPED_TRACE, so a failing case names itself.
    const char* name;
    // Input in the notation the fixture's Feed takes, where <ESC> and similar names stand for
    // control bytes.
    const char* input;
    // Background sits in bits 12..15 and foreground in bits 8..11, as ColourTables shows. The low
    // byte holds the flags these cases pin down: 0x01 bold, 0x02 underline, 0x04 blink, 0x08
    // reverse and 0x10 protection.
    uint16_t attr;   // the current attribute afterwards
};

// Bold brightens the foreground field except black, and 22 clears the bright bit even without
// bold. Under reverse, a foreground colour goes into the background field and the other way round.
// For example <ESC>[1;31m takes foreground 9 from the colour table plus flag 0x01, giving 0x0901;
// a later 22 clears the 0x8 bit and the flag, leaving 0x0100. Parameters are read one at a time,
// so <ESC>[38;5;1m ignores 38 and applies blink and bold, giving 0x0F05.
TEST(Renditions, CurrentAttribute)
{
    const RenditionCase cases[] = {
        {"BoldBrightensWhite", "<ESC>[1m", 0x0F01},
        {"BoldTwiceBrightensOnce", "<ESC>[1m<ESC>[1m", 0x0F01},
        {"BoldOffDarkensAgain", "<ESC>[1m<ESC>[22m", 0x0700},
        {"ColourWhileBoldStaysBright", "<ESC>[1;31m", 0x0901},
        {"BoldOffAfterBrightColourGivesDark", "<ESC>[1;31m<ESC>[22m", 0x0100},
        {"BoldOffWithoutBoldStillDarkens", "<ESC>[31;22m", 0x0100},
        {"WhiteWhileBoldIsBright", "<ESC>[1;37m", 0x0F01},
        {"DefaultForegroundWhileBoldIsBright", "<ESC>[1;31;39m", 0x0F01},
        {"BoldLeavesBlack", "<ESC>[30;1m", 0x0001},
        {"BoldBrightensDarkForegroundField", "<ESC>[41;7;1m", 0x7909},
        {"UnderlineAndBlink", "<ESC>[4;5m", 0x0706},
        {"UnderlineOff", "<ESC>[4;5;24m", 0x0704},
        {"BlinkOff", "<ESC>[4;5;25m", 0x0702},
        {"ReverseExchangesColours", "<ESC>[7m", 0x7008},
        {"ReverseTwiceExchangesOnce", "<ESC>[7;7m", 0x7008},
        {"ReverseOffExchangesBack", "<ESC>[31;44;7;27m", 0x3900},
        {"ReverseOffWithoutReverse", "<ESC>[31;27m", 0x0900},
        // Parameter 2 is not a rendition: bold, blink, reverse, no underline.
        {"TwoIsNotARendition", "<ESC>[1;2;5m<ESC>[7m", 0xF00D},
        {"ForegroundWhileReverseSetsBackgroundField", "<ESC>[7m<ESC>[32m", 0xA008},
        {"ForegroundWhileReverseNotBrightened", "<ESC>[1;7;37m", 0x7009},
        {"BackgroundWhileReverseSetsForegroundField", "<ESC>[7;44m", 0x7308},
        {"BackgroundWhileReverseAndBoldIsBright", "<ESC>[1;7;47m", 0xFF09},
        {"LaterColourWins", "<ESC>[31;32m", 0x0A00},
        {"DefaultColours", "<ESC>[31;41;39;49m", 0x0700},
        {"UnlistedValuesIgnored", "<ESC>[2;8;21;28;38;48;50;60;100m", 0x0700},
        {"ExtendedColourIsNotRecognised", "<ESC>[38;5;1m", 0x0F05},
        {"NoParameterResets", "<ESC>[1;4;5;7m<ESC>[m", 0x0700},
        {"ResetKeepsProtection", "<ESC>[1\"q<ESC>[1;4;5;7;31;42m<ESC>[0m", 0x0710},
    };
    // Each case starts on a new fixture, so no attribute carries over from the case before.
    for (const RenditionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture t;
        t.Feed(c.input);
        EXPECT_EQ(t.terminal->CurrentAttribute(), c.attr);
    }
}

// The foreground entries equal the background ones with bit 0x8 set, except black (0) and white
// (7). For k = 1, <ESC>[31;41m must give (1 << 12) | (9 << 8) = 0x1900.
TEST(Renditions, ColourTables)
{
    const int foreground[] = {0, 9, 10, 12, 11, 13, 14, 7};
    const int background[] = {0, 1, 2, 4, 3, 5, 6, 7};
    for (int k = 0; k < 8; ++k) {
        TerminalFixture t;
        t.Feed("<ESC>[" + std::to_string(30 + k) + ";" + std::to_string(40 + k) + "m");
        EXPECT_EQ(t.terminal->CurrentAttribute(), (background[k] << 12) | (foreground[k] << 8)) << k;
    }
}

// 0x0F03 is bright white with the bold and underline flags. The <ESC>[m between B and C means only
// C is written with the default.
TEST(Renditions, WrittenCharactersCarryTheAttribute)
{
    TerminalFixture t;
    t.Feed("<ESC>[1;4mAB<ESC>[mC");
    EXPECT_EQ(t.Attr(0, 0), 0x0F03);
    EXPECT_EQ(t.Attr(0, 1), 0x0F03);
    EXPECT_EQ(t.Attr(0, 2), ATTR_DEFAULT);
}

// ---------------------------------------------------------------------------------------
// Set and reset mode

// The settings that hold modes, with their defaults.
const std::vector<std::pair<int, int32_t>> kModeDefaults = {
    {Setting::LocalEcho, 0},  {Setting::NewLine, 1},       {Setting::CursorKeys, 1},    {Setting::DarkScreen, 1},
    {Setting::AutoWrap, 0},   {Setting::CursorVisible, 1}, {Setting::NumericKeypad, 1}, {Setting::BackArrow, 1},
};

// One mode sequence and the settings it should leave different from kModeDefaults.
struct ModeCase {
    const char* input;
    std::vector<std::pair<int, int32_t>> changed;   // every other mode setting keeps its default
};

// Several settings run opposite to the set or reset letter: <ESC>[12h leaves LocalEcho at 0 and
// <ESC>[?1h turns CursorKeys to 0. Every mode setting is compared in every case, so a sequence
// that moves an unrelated mode fails too.
TEST(Modes, SettingModes)
{
    const ModeCase cases[] = {
        {"<ESC>[12h", {}},
        {"<ESC>[12l", {{Setting::LocalEcho, 1}}},
        {"<ESC>[12l<ESC>[12h", {}},
        {"<ESC>[20l", {{Setting::NewLine, 0}}},
        {"<ESC>[20l<ESC>[20h", {}},
        {"<ESC>[?1h", {{Setting::CursorKeys, 0}}},
        {"<ESC>[?1h<ESC>[?1l", {}},
        {"<ESC>[?5h", {{Setting::DarkScreen, 0}}},
        {"<ESC>[?5h<ESC>[?5l", {}},
        {"<ESC>[?7h", {{Setting::AutoWrap, 1}}},
        {"<ESC>[?7h<ESC>[?7l", {}},
        {"<ESC>[?25l", {{Setting::CursorVisible, 0}}},
        {"<ESC>[?25l<ESC>[?25h", {}},
        {"<ESC>[?66h", {{Setting::NumericKeypad, 0}}},
        {"<ESC>[?66h<ESC>[?66l", {}},
        {"<ESC>[?67h", {{Setting::BackArrow, 0}}},
        {"<ESC>[?67h<ESC>[?67l", {}},
        {"<ESC>[?1;7h", {{Setting::CursorKeys, 0}, {Setting::AutoWrap, 1}}},
        {"<ESC>[?7;5;66h", {{Setting::AutoWrap, 1}, {Setting::DarkScreen, 0}, {Setting::NumericKeypad, 0}}},
        // Without '?' the numbers are ANSI modes, with '?' the ANSI numbers mean nothing.
        {"<ESC>[1;7;25;67l", {}},
        {"<ESC>[1;5;7;66h", {}},
        {"<ESC>[?12l<ESC>[?20l", {}},
        {"<ESC>[?2;4;8;18;19;42;68;69h", {}},
        {"<ESC>[?2;4;8;18;19;42;68;69;0l", {}},
        {"<ESC>[h<ESC>[?l", {}},
        {"<ESC>[>7h<ESC>[!1h", {}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.input);
        TerminalFixture t;
        t.Feed(c.input);
        // Binding by value copies each pair, so overriding value below leaves kModeDefaults
        // untouched.
        for (auto [setting, value] : kModeDefaults) {
            for (const auto& [changedSetting, changedValue] : c.changed)
                if (changedSetting == setting)
                    value = changedValue;
            EXPECT_EQ(t.settings.GetInt(setting), value) << "setting " << setting;
        }
    }
}

struct ScreenModeCase {
    const char* name;
    const char* input;
    // Expected (row, column), both zero-based.
    std::pair<int, int> cursor;
    // Only the listed rows are compared, by their text.
    std::vector<std::pair<int, std::string>> rows;
};

// In origin mode, addresses count from the top margin. With a region of rows 5..20, <ESC>[2;3H
// lands on page row 5, column 2 (zero-based), and writing X leaves the cursor at (5, 3). Setting
// or resetting private mode 6 homes the cursor, to the region top or to the page corner.
TEST(Modes, InsertAndOriginModes)
{
    const ScreenModeCase cases[] = {
        {"InsertOn", "ABC<CR><ESC>[4hX", {0, 1}, {{0, "XABC"}}},
        {"InsertOff", "ABC<CR><ESC>[4h<ESC>[4lX", {0, 1}, {{0, "XBC"}}},
        {"PrivateFourIsNotInsert", "ABC<CR><ESC>[?4hX", {0, 1}, {{0, "XBC"}}},
        {"OriginOnHomesToRegion", "<ESC>[5;20r<ESC>[10;10H<ESC>[?6h", {4, 0}, {}},
        {"OriginAddressesRegion", "<ESC>[5;20r<ESC>[?6h<ESC>[2;3HX", {5, 3}, {{5, "  X"}}},
        {"OriginOffHomesToPage", "<ESC>[5;20r<ESC>[?6h<ESC>[3;3H<ESC>[?6l", {0, 0}, {}},
        {"AnsiSixIsNotOrigin", "<ESC>[5;20r<ESC>[6h<ESC>[2;3H", {1, 2}, {}},
    };
    for (const ScreenModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture t;
        t.Feed(c.input);
        EXPECT_EQ(t.Cursor(), c.cursor);
        for (const auto& [row, text] : c.rows)
            EXPECT_EQ(t.Row(row), text) << "row " << row;
    }
}

// ---------------------------------------------------------------------------------------
// Reports

struct ReplyCase {
    const char* name;
    // Settings applied when the fixture is built; an empty list leaves the fixture as it builds
    // itself.
    TerminalFixture::IntSettings settings;
    const char* input;
    // Every byte the terminal sent to the host, concatenated.
    std::string reply;
};

// Runs each case on its own fixture and compares everything replied as one string, so an extra or
// a missing reply fails the case.
void ExpectReplies(const std::vector<ReplyCase>& cases)
{
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture t(c.settings);
        t.Feed(c.input);
        EXPECT_EQ(t.host.Replies(), c.reply);
    }
}

// TermID values 0..5 each select one reply. With 6 or -1, <ESC>[c, <ESC>Z and the eight-bit 0x9A
// all go unanswered. Parameters of the primary request do not change the answer, and with no
// settings given the reply is the one TermID 2 gives.
TEST(Reports, PrimaryDeviceAttributesByTerminalIdentity)
{
    ExpectReplies({
        {"Vt420", {{Setting::TermID, 0}}, "<ESC>[c", "\x1b[?64;1;2;6;7;8;9;15;18;19;21c"},
        {"Vt320", {{Setting::TermID, 1}}, "<ESC>[c", "\x1b[?63;1;2;6;7;8;9c"},
        {"Vt220", {{Setting::TermID, 2}}, "<ESC>[c", "\x1b[?62;1;2;6;7;8;9c"},
        {"Vt102", {{Setting::TermID, 3}}, "<ESC>[c", "\x1b[?6c"},
        {"Vt101", {{Setting::TermID, 4}}, "<ESC>[c", "\x1b[1;0c"},
        {"Vt100", {{Setting::TermID, 5}}, "<ESC>[c", "\x1b[1;2c"},
        {"UnknownIdentity", {{Setting::TermID, 6}}, "<ESC>[c<ESC>Z\\x9a", ""},
        {"NegativeIdentity", {{Setting::TermID, -1}}, "<ESC>[c", ""},
        {"AnyParameters", {}, "<ESC>[0c<ESC>[?1;2c", "\x1b[?62;1;2;6;7;8;9c\x1b[?62;1;2;6;7;8;9c"},
        {"EscapeZ", {{Setting::TermID, 5}}, "<ESC>Z", "\x1b[1;2c"},
        {"EightBitControl", {{Setting::TermID, 3}}, "\\x9a", "\x1b[?6c"},
        {"EscapeZWithIntermediateIsADesignation", {}, "<ESC>(Z", ""},
    });
}

// The secondary reply is the same with TermID 5 as with no settings, whatever its parameter.
TEST(Reports, SecondaryAttributesAndUnitReport)
{
    ExpectReplies({
        {"Secondary", {{Setting::TermID, 5}}, "<ESC>[>c", "\x1b[>41;1;0c"},
        {"SecondaryWithParameter", {}, "<ESC>[>0c", "\x1b[>41;1;0c"},
        {"UnitReport", {}, "<ESC>[=c", "\x1bP!|PELMO SOFTWARE Secure Brindlark 4.1\x1b\\"},
    });
    TerminalFixture t;
    t.Feed("<ESC>[=c");
    // 41 bytes: the two-byte introducer, "!|", 35 characters of text and the two-byte terminator.
    EXPECT_EQ(t.host.Replies().size(), 41u);
}

// Reports are one-based row;column. In origin mode the report still counts from the page: region
// rows 5..20 and columns 10..40 put <ESC>[2;3H at page row 6, column 12. On the status line the
// row is Lines + 1, so 25 on 24 lines and 37 on 36. With AutoWrap, writing in the last column
// leaves the report at column 80. Only a plain 6 is answered.
TEST(Reports, CursorPositionReport)
{
    ExpectReplies({
        {"Home", {}, "<ESC>[6n", "\x1b[1;1R"},
        {"RowAndColumn", {}, "<ESC>[5;10H<ESC>[6n", "\x1b[5;10R"},
        {"WrapPendingInLastColumn", {{Setting::AutoWrap, 1}}, "<ESC>[1;80HA<ESC>[6n", "\x1b[1;80R"},
        {"OriginModeCountsFromPage", {}, "<ESC>[5;20r<ESC>[?6h<ESC>[6n", "\x1b[5;1R"},
        {"OriginModeWithSideMargins", {}, "<ESC>[5;20r<ESC>[10;40s<ESC>[?6h<ESC>[2;3H<ESC>[6n", "\x1b[6;12R"},
        {"StatusLineIsRowLinesPlusOne", {}, "<ESC>[2$~<ESC>[1$}ab<ESC>[6n", "\x1b[25;3R"},
        {"StatusLineOnLongPage", {{Setting::Lines, 36}}, "<ESC>[2$~<ESC>[1$}<ESC>[6n", "\x1b[37;1R"},
        {"OtherRequestsUnanswered", {}, "<ESC>[5n<ESC>[?6n<ESC>[n<ESC>[?15n<ESC>[0n<ESC>[>6n", ""},
    });
}

// ---------------------------------------------------------------------------------------
// Media copy and the printer controller

struct PrintCase {
    const char* name;
    TerminalFixture::IntSettings settings;
    std::vector<std::string> blocks;   // fed as separate received blocks
    // What the recording host logged, in order.
    Requests requests;
    // Text expected on page row 0 after all blocks.
    std::string row0;
};

// Print screen names the first and last zero-based rows: 0 23 on 24 lines, 0 35 on 36. Auto print
// logs the cursor row before a line feed moves it, so <ESC>[3;1Hab<LF> logs row 2. Starting the
// printer controller ends auto print first. In controller mode every byte up to the end sequence
// goes to the printer, near misses and controls included, and a nested start is dropped. Text
// after the end reaches the screen, as row 0 "xy" shows. Logged data writes control bytes in
// notation, ENQ as ^E.
TEST(MediaCopy, Requests)
{
    const PrintCase cases[] = {
        {"PrintScreen", {}, {"<ESC>[i"}, {"print-screen 0 23"}, ""},
        {"PrintScreenExplicitZero", {{Setting::Lines, 36}}, {"<ESC>[0i"}, {"print-screen 0 35"}, ""},
        {"PrintCursorLine", {}, {"<ESC>[6;3H<ESC>[?1i"}, {"print-cursor-line 5"}, ""},
        {"AutoPrintOnAndOff", {}, {"<ESC>[?5i<ESC>[?4i"}, {"auto-print on", "auto-print off"}, ""},
        {"AutoPrintPrintsLineBeforeLineFeed", {}, {"<ESC>[?5i<ESC>[3;1Hab<LF>"},
         {"auto-print on", "print-cursor-line 2"}, ""},
        {"AutoPrintOffWhenNotOn", {}, {"<ESC>[?4i"}, {}, ""},
        {"AutoPrintStartsOnce", {}, {"<ESC>[?5i<ESC>[?5i<ESC>[?4i<ESC>[?4i"}, {"auto-print on", "auto-print off"}, ""},
        {"ControllerEndsAutoPrint", {}, {"<ESC>[?5i<ESC>[5iab<ESC>[4i<LF><ESC>[?4i"},
         {"auto-print on", "auto-print off", "printer-controller on", "printer-data ab", "printer-controller off"}, ""},
        {"UnknownValues", {}, {"<ESC>[4i<ESC>[1i<ESC>[?2i<ESC>[7i<ESC>[>5i"}, {}, ""},
        {"ControllerEndsWithEscape", {}, {"<ESC>[5iabc<CR><ESC>[4ixy"},
         {"printer-controller on", "printer-data abc<CR>", "printer-controller off"}, "xy"},
        {"ControllerEndsWithEightBitIntroducer", {}, {"\\x9b5iabc\\x9b4ixy"},
         {"printer-controller on", "printer-data abc", "printer-controller off"}, "xy"},
        {"EndSplitAcrossBlocks", {}, {"<ESC>[5iab<ESC>[", "4ixy"},
         {"printer-controller on", "printer-data ab", "printer-controller off"}, "xy"},
        {"StartInsideIsDropped", {}, {"<ESC>[5ia<ESC>[5ib\\x9b5ic<ESC>[4i"},
         {"printer-controller on", "printer-data abc", "printer-controller off"}, ""},
        {"NearMissesArePrinted", {}, {"<ESC>[5i<ESC>[4x<ESC>x\\x9b5x<ESC>[c<ESC>[4i"},
         {"printer-controller on", "printer-data <ESC>[4x<ESC>x<CSI>5x<ESC>[c", "printer-controller off"}, ""},
        {"ControlsAndTextNotInterpreted", {}, {"<ESC>[5i<ESC>[2J<ENQ>text<ESC>[4i"},
         {"printer-controller on", "printer-data <ESC>[2J^Etext", "printer-controller off"}, ""},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture t(c.settings);
        for (const std::string& block : c.blocks)
            t.Feed(block);
        EXPECT_EQ(t.host.Requests(), c.requests);
        EXPECT_EQ(t.Row(0), c.row0);
        // The printer path must never reply to the host.
        EXPECT_TRUE(t.host.Replies().empty());
        // Each case, even one ended by an eight-bit introducer or split across blocks, must leave
        // the parser in Ground.
        EXPECT_EQ(t.terminal->State(), CVT420Terminal::ParserState::Ground);
    }
}

// An <ESC>[ at the end of a block could begin the end sequence, so it is held back. The state
// stays PrinterController and nothing reaches row 0 until the next block completes 4i. The log
// shows hello as one data request, and the empty second burst logs no data at all.
TEST(MediaCopy, ControllerKeepsTheStateUntilItsEnd)
{
    TerminalFixture t;
    t.Feed("<ESC>[5ihello<ESC>[");
    EXPECT_EQ(t.terminal->State(), CVT420Terminal::ParserState::PrinterController);
    EXPECT_EQ(t.terminal->PrintMode(), CVT420Terminal::PRINT_CONTROLLER);
    EXPECT_EQ(t.Row(0), "");
    t.Feed("4i");
    EXPECT_EQ(t.terminal->PrintMode(), CVT420Terminal::PRINT_IDLE);
    // A second burst starts with a fresh watcher.
    t.Feed("<ESC>[5i<ESC>[4i");
    EXPECT_EQ(t.host.Requests(), (Requests{"printer-controller on", "printer-data hello", "printer-controller off",
                                           "printer-controller on", "printer-controller off"}));
}

// ---------------------------------------------------------------------------------------
// Save and restore cursor

TEST(SaveRestoreCursor, RestoresPositionAndCharacterSetsButNotRendition)
{
    TerminalFixture t;
    // The cursor is saved at (4, 9). After that, bold red, line drawing into G0, ASCII into G1 and
    // shift out are all set; then <ESC>8 is fed from row 20 and q is written.
    t.Feed("<ESC>[5;10H<ESC>7<ESC>[1;31m<ESC>(0<ESC>)B<SO><ESC>[20;1H<ESC>8q");
    EXPECT_EQ(t.Cursor(), std::make_pair(4, 10));
    // q prints as itself, so GL holds the saved ASCII G0 again, undoing both <ESC>(0 and SO.
    EXPECT_EQ(t.Row(4), "         q");
    // 0x0901 is the bold red chosen after saving: the rendition is not restored.
    EXPECT_EQ(t.Attr(4, 9), 0x0901);
    // G1 (line drawing) into GL came back too.
    t.Feed("<SO>q");
    // Had the <ESC>)B fed after saving survived the restore, this q would have stayed ASCII.
    EXPECT_EQ(t.Row(4), "         q─");
}

TEST(SaveRestoreCursor, RestoresCursorVisibilityAndType)
{
    // CursorType is changed through the settings between save and restore, and <ESC>8 brings back
    // both the type 2 and the visibility.
    TerminalFixture t({{Setting::CursorType, 2}});
    t.Feed("<ESC>7<ESC>[?25l");
    t.settings.SetInt(Setting::CursorType, 1);
    t.Feed("<ESC>8");
    EXPECT_EQ(t.settings.GetInt(Setting::CursorVisible), 1);
    EXPECT_EQ(t.settings.GetInt(Setting::CursorType), 2);
}

TEST(SaveRestoreCursor, NothingSavedRestoresTheResetValues)
{
    TerminalFixture t({{Setting::CursorType, 2}});
    // With no <ESC>7 before it, <ESC>8 goes home and puts ASCII back into G0, so q prints as q. It
    // also shows the cursor and sets CursorType to 0 rather than the configured 2.
    t.Feed("<ESC>[5;5H<ESC>(0<ESC>[?25l<ESC>8q");
    EXPECT_EQ(t.Cursor(), std::make_pair(0, 1));
    EXPECT_EQ(t.Row(0), "q");
    EXPECT_EQ(t.settings.GetInt(Setting::CursorVisible), 1);
    EXPECT_EQ(t.settings.GetInt(Setting::CursorType), 0);
}

TEST(SaveRestoreCursor, OriginModeAndWrapPendingAreNotSaved)
{
    TerminalFixture origin;
    // Region rows 5..20 and origin mode put <ESC>[3;4H at page (6, 3) before saving. Origin mode
    // is turned off before restoring.
    origin.Feed("<ESC>[5;20r<ESC>[?6h<ESC>[3;4H<ESC>7<ESC>[?6l<ESC>8");
    EXPECT_EQ(origin.Cursor(), std::make_pair(6, 3));   // restored as an absolute position
    origin.Feed("<ESC>[1;1H");
    EXPECT_EQ(origin.Cursor(), std::make_pair(0, 0));   // origin mode stays off

    TerminalFixture wrap({{Setting::AutoWrap, 1}});
    // A in column 80 leaves a wrap pending. Save and restore drop it, so B overwrites column 80
    // instead of wrapping onto row 1.
    wrap.Feed("<ESC>[1;80HA<ESC>7<ESC>8B");
    EXPECT_EQ(wrap.Row(0), std::string(79, ' ') + "B");
    EXPECT_EQ(wrap.Row(1), "");
}

// ---------------------------------------------------------------------------------------
// Soft reset

const char* const kSoftResets[] = {"<ESC>[!p", "<ESC>[*q"};

// Both soft-reset forms run the same checks. The fixture starts every mode at a non-default value.
// Afterwards AutoWrap, CursorVisible, CursorKeys and NumericKeypad are back at their defaults,
// while NewLine, LocalEcho, DarkScreen and BackArrow keep the values they started with.
TEST(SoftReset, ResetsModesAttributeMarginsAndCharacterSets)
{
    for (const char* softReset : kSoftResets) {
        SCOPED_TRACE(softReset);
        TerminalFixture t({{Setting::AutoWrap, 1}, {Setting::CursorVisible, 0}, {Setting::CursorKeys, 0},
                           {Setting::NumericKeypad, 0}, {Setting::NewLine, 0}, {Setting::LocalEcho, 1},
                           {Setting::DarkScreen, 0}, {Setting::BackArrow, 0}});
        t.Feed("text<ESC>[5;20r<ESC>[10;40s<ESC>[?6h<ESC>[4h<ESC>[1;7;31m<ESC>[1\"q<ESC>(0<ESC>[3;3H");
        t.Feed(softReset);
        EXPECT_EQ(t.Cursor(), std::make_pair(0, 0));
        // The text written on row 0 before the reset is gone.
        EXPECT_EQ(t.Row(0), "");
        EXPECT_EQ(t.terminal->CurrentAttribute(), ATTR_DEFAULT);
        // Both margin pairs span the whole 24x80 page again, though the setup narrowed them.
        EXPECT_EQ(std::make_pair(t.terminal->TopMargin(), t.terminal->BottomMargin()), std::make_pair(0, 23));
        EXPECT_EQ(std::make_pair(t.terminal->LeftMargin(), t.terminal->RightMargin()), std::make_pair(0, 79));
        const std::vector<std::pair<int, int32_t>> modes = {
            {Setting::AutoWrap, 0},   {Setting::CursorVisible, 1}, {Setting::CursorKeys, 1}, {Setting::NumericKeypad, 1},
            {Setting::NewLine, 0},    {Setting::LocalEcho, 1},     {Setting::DarkScreen, 0}, {Setting::BackArrow, 0},
        };
        for (const auto& [setting, value] : modes)
            EXPECT_EQ(t.settings.GetInt(setting), value) << "setting " << setting;
        // Insert off, ASCII in G0, unprotected default attribute, absolute addressing.
        t.Feed("AB<CR>q<ESC>[5;20r<ESC>[1;1H<ESC>[6n");
        EXPECT_EQ(t.Row(0), "qB");
        EXPECT_EQ(t.Attr(0, 0), ATTR_DEFAULT);
        EXPECT_EQ(t.host.Replies(), "\x1b[1;1R");
    }
}

TEST(SoftReset, KeepsSavedCursorTabsExtentPageAndStatusLine)
{
    for (const char* softReset : kSoftResets) {
        SCOPED_TRACE(softReset);
        TerminalFixture t;
        // The setup goes to page 3, turns on the status line and writes status there, then returns
        // to the page. It saves the cursor at (6, 8), clears every tab stop, sets one at column 20
        // and selects the stream extent.
        t.Feed("<ESC>[3 P<ESC>[2$~<ESC>[1$}status<ESC>[0$}<ESC>[7;9H<ESC>7<ESC>[3g<ESC>[1;20H<ESC>H<ESC>[0*x");
        t.Feed(softReset);
        EXPECT_EQ(t.terminal->Screen().CurrentPage(), 2);
        EXPECT_EQ(t.Row(24), "status");
        t.Feed("<HT>");
        // The tab jumps to zero-based column 19, the stop set before the reset; the cleared stops
        // stayed cleared.
        EXPECT_EQ(t.Cursor(), std::make_pair(0, 19));
        t.Feed("<ESC>8");
        EXPECT_EQ(t.Cursor(), std::make_pair(6, 8));
        // The stream extent still holds: rows 1 and 2 change from column 5 of row 1 to column 3 of row 2.
        t.Feed("<ESC>[1;5;2;3;4$r");
        EXPECT_EQ(t.Attr(0, 3), ATTR_DEFAULT);
        // The last parameter, 4, is underline, so the changed cells gain ATTR_UNDERLINE on top of
        // the default.
        EXPECT_EQ(t.Attr(0, 4), ATTR_DEFAULT | ATTR_UNDERLINE);
        EXPECT_EQ(t.Attr(1, 2), ATTR_DEFAULT | ATTR_UNDERLINE);
        EXPECT_EQ(t.Attr(1, 3), ATTR_DEFAULT);
    }
}

TEST(SoftReset, LeavesTheStatusLineAfterMovingToColumnZero)
{
    TerminalFixture t;
    // The soft reset takes the cursor off the status line to the page home and keeps the status
    // text.
    t.Feed("<ESC>[10;10H<ESC>[2$~<ESC>[1$}abc<ESC>[!p");
    EXPECT_FALSE(t.terminal->OnStatusLine());
    EXPECT_EQ(t.Cursor(), std::make_pair(0, 0));
    EXPECT_EQ(t.Row(24), "abc");
    // The status column was taken after the cursor went to column 0.
    t.Feed("<ESC>[1$}X");
    // X overwrote a, so the status column had been reset to 0.
    EXPECT_EQ(t.Row(24), "Xbc");
}

TEST(SoftReset, ErasesThePageIntoHistoryWithSaveAll)
{
    TerminalFixture t({{Setting::SaveAll, 1}});
    t.Feed("one<CR><LF>two<ESC>[!p");
    const CScreenBuffer& s = t.terminal->Screen();
    ASSERT_EQ(s.HistoryCount(), 2);
    EXPECT_EQ(TerminalFixture::Utf8(s.Line(1).chars, 80), "two");
    EXPECT_EQ(t.Row(1), "");
}

// ---------------------------------------------------------------------------------------
// Answerback

TEST(Answerback, SendsTheWholeSettingText)
{
    TerminalFixture t;
    // The length argument keeps the embedded NUL, where a plain literal would end, so the
    // answerback is five bytes.
    t.settings.SetString(Setting::AnswerBack, std::string("id\0x\r", 5));
    // An ENQ inside a control sequence is answered as well, and the sequence still completes as
    // bold, 0x0F01.
    t.Feed("<ENQ><ESC>[<ENQ>1m");
    EXPECT_EQ(t.host.Replies(), std::string("id\0x\rid\0x\r", 10));
    EXPECT_EQ(t.terminal->CurrentAttribute(), 0x0F01);

    TerminalFixture empty;
    // With the answerback not set here, ENQ sends nothing and moves nothing.
    empty.Feed("<ENQ>");
    EXPECT_EQ(empty.host.Replies(), "");
    EXPECT_EQ(empty.Cursor(), std::make_pair(0, 0));
}

} // namespace
