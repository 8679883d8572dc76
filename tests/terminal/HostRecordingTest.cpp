// Output recorded from real programs (vim, bash, tmux, less, man, ls; see recordings/README.md)
// replayed through the interpreter in 2048-byte blocks: the screen, cursor and rendition runs
// must be the ones recorded with them (which an independent emulator leaves too), and the
// direct paths must leave the same state as the byte-at-a-time path. vttest's menus, recorded
// through the terminal itself (recordings/vttest/README.md), must leave each reviewed screen.

#include "BytePathCapture.h"
#include "TerminalFixture.h"
#include "terminal/CharsetTables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Recordings named utf8-* were made in a UTF-8 locale and are replayed in UTF-8 mode.
const char* const kRecordings[] = {"vim-edit",     "vim-nowrap",    "bash-line-edit", "tmux-panes",
                                   "less-search",  "utf8-man-ls",   "utf8-ls-names",  "utf8-vim-edit"};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RecordingPath(const std::string& name, const char* extension)
{
    return std::string(BRINDLARK_SOURCE_DIR) + "/tests/terminal/recordings/" + name + extension;
}

// vttest's menus, recorded as vttest-MENU.bin with the screens after each key in .screens.
const char* const kVttestMenus[] = {"1", "2", "3", "4", "6", "8", "9", "10", "11"};

// The renditions the .screen files name. A reverse cell holds its colours exchanged; any
// colour but the default is "colour".
constexpr std::pair<uint16_t, const char*> kRenditions[] = {
    {ATTR_BOLD, "bold"},           {ATTR_UNDERLINE, "underline"}, {ATTR_BLINK, "blink"},
    {ATTR_REVERSE, "reverse"},     {ATTR_PROTECTED, "protected"}, {ATTR_SOFTFONT, "soft"}};

std::string RenditionNames(uint16_t attr)
{
    std::string names;
    for (const auto& [bit, name] : kRenditions) {
        if (attr & bit)
            names += names.empty() ? name : std::string(" ") + name;
    }
    const uint16_t colours = attr & ATTR_REVERSE ? static_cast<uint16_t>(((attr & ATTR_FG_MASK) << 4) |
                                                                         ((attr & ATTR_BG_MASK) >> 4))
                                                 : attr & (ATTR_FG_MASK | ATTR_BG_MASK);
    if (colours != ATTR_DEFAULT)
        names += names.empty() ? "colour" : " colour";
    return names;
}

// "rendition ROW FIRST LAST NAMES" for each run of cells of the row with the same renditions.
std::string RenditionRuns(const TerminalFixture& t, int row)
{
    const int columns = t.settings.GetInt(Setting::Columns);
    std::string runs;
    for (int first = 0; first < columns;) {
        const std::string names = RenditionNames(t.Attr(row, first));
        int last = first;
        while (last + 1 < columns && RenditionNames(t.Attr(row, last + 1)) == names)
            ++last;
        if (!names.empty())
            runs += "rendition " + std::to_string(row) + " " + std::to_string(first) + " " + std::to_string(last) +
                    " " + names + "\n";
        first = last + 1;
    }
    return runs;
}

// The rows, the status line when shown, the cursor, "line ROW SIZE" for each row of double
// width or height, and the rendition runs, in the form of the .screen files.
std::string Screen(const TerminalFixture& t)
{
    const int rows = t.terminal->Screen().Lines();
    std::string screen;
    for (int r = 0; r < rows; ++r)
        screen += t.Row(r) + "\n";
    if (t.settings.GetInt(Setting::StatusLine) == 1)
        screen += t.Row(rows).empty() ? "status\n" : "status " + t.Row(rows) + "\n";
    const auto [row, column] = t.Cursor();
    screen += "cursor " + std::to_string(row) + " " + std::to_string(column) + "\n";
    for (int r = 0; r < rows; ++r) {
        if (const int size = t.terminal->Screen().ScreenRow(r).lineAttribute)
            screen += "line " + std::to_string(r) + " " + std::to_string(size) + "\n";
    }
    for (int r = 0; r < rows; ++r)
        screen += RenditionRuns(t, r);
    return screen;
}

// One screen of a .screens file: the length of the output it follows, the keys typed before
// it, and the screen.
struct RecordedScreen {
    size_t offset;
    std::string keys;
    std::string screen;
};

// The screens of a .screens file, each after its line "screen OFFSET KEYS".
std::vector<RecordedScreen> ParseScreens(const std::string& text)
{
    std::vector<RecordedScreen> screens;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("screen ")) {
            std::istringstream header(line.substr(7));
            RecordedScreen next{};
            header >> next.offset;
            std::getline(header >> std::ws, next.keys);
            screens.push_back(next);
        } else if (!screens.empty()) {
            screens.back().screen += line + "\n";
        }
    }
    return screens;
}

TEST(HostRecording, ReplaysToTheRecordedScreen)
{
    for (const char* name : kRecordings) {
        SCOPED_TRACE(name);
        const bool utf8 = std::string_view(name).starts_with("utf8-");
        const TerminalFixture::IntSettings settings = {
            {Setting::AutoWrap, 1}, {Setting::NewLine, 0}, {Setting::PrimarySet, utf8 ? Charset::Utf8 : 4}};
        const std::string bytes = ReadFile(RecordingPath(name, ".bin"));
        const std::string expected = ReadFile(RecordingPath(name, ".screen"));
        ASSERT_FALSE(bytes.empty());
        ASSERT_FALSE(expected.empty());

        TerminalFixture direct(settings);
        direct.FeedInBlocks(bytes, 2048);
        EXPECT_EQ(Screen(direct), expected);

        TerminalFixture reference(settings);
        BytePathCapture capture;
        reference.terminal->SetCapture(&capture);
        reference.FeedInBlocks(bytes, 2048);
        EXPECT_EQ(direct.Dump(), reference.Dump());
    }
}

TEST(HostRecording, VttestMenusLeaveTheReviewedScreens)
{
    for (const char* menu : kVttestMenus) {
        const std::string name = std::string("vttest/vttest-") + menu;
        const std::string bytes = ReadFile(RecordingPath(name, ".bin"));
        const std::vector<RecordedScreen> screens = ParseScreens(ReadFile(RecordingPath(name, ".screens")));
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_FALSE(screens.empty()) << name;

        TerminalFixture t({{Setting::TermID, 0}, {Setting::AutoWrap, 1}, {Setting::NewLine, 0}});
        size_t fed = 0;
        for (size_t i = 0; i < screens.size(); ++i) {
            SCOPED_TRACE(name + " screen " + std::to_string(i + 1) + " after \"" + screens[i].keys + "\"");
            ASSERT_LE(screens[i].offset, bytes.size());
            t.FeedInBlocks(std::string_view(bytes).substr(fed, screens[i].offset - fed), 2048);
            fed = screens[i].offset;
            EXPECT_EQ(Screen(t), screens[i].screen);
        }
    }
}

} // namespace
