// Output recorded from real programs (vim, bash, tmux, less; see recordings/README.md)
// replayed through the interpreter in 2048-byte blocks: the screen and cursor must be the ones
// recorded with them, and the direct paths must leave the same state as the byte-at-a-time
// path.

#include "BytePathCapture.h"
#include "TerminalFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const kRecordings[] = {"vim-edit", "vim-nowrap", "bash-line-edit", "tmux-panes", "less-search"};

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

// The 24 rows and the cursor in the form of the .screen files.
std::string Screen(const TerminalFixture& t)
{
    std::string screen;
    for (int r = 0; r < 24; ++r)
        screen += t.Row(r) + "\n";
    const auto [row, column] = t.Cursor();
    return screen + "cursor " + std::to_string(row) + " " + std::to_string(column) + "\n";
}

TEST(HostRecording, ReplaysToTheRecordedScreen)
{
    const TerminalFixture::IntSettings settings = {{Setting::AutoWrap, 1}, {Setting::NewLine, 0}};
    for (const char* name : kRecordings) {
        SCOPED_TRACE(name);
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

} // namespace
