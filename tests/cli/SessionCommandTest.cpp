// The session front end as a user runs it: listing a session file, changing and saving it,
// and failed loads.

#include "RunProcess.h"
#include "TempFolder.h"
#include "settings/CKeyMap.h"
#include "settings/CSessionFile.h"
#include "settings/CSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The command that starts the program; each test's Run appends the session front end and its
// arguments to it.
const std::string kCli = BRINDLARK_CLI;

// Splits text at each '\n' with getline, so a final newline adds no empty last element: "a\nb\n"
// gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Matches whole lines only, so "Columns=132" does not match a line "Columns=1320".
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct SessionFiles {
    TempFolder folder;

    // Returns the full path so that a test can pass it to Run or load it again.
    std::string Write(const std::string& name, const CSettings& settings, const CKeyMap& keys)
    {
        const std::string path = folder / name;
        // Binary mode keeps CSessionFile::Write's bytes as they are, and the temporary stream is
        // closed at the end of this statement, so the file is complete before the path is
        // returned.
        std::ofstream(path, std::ios::binary) << CSessionFile::Write(settings, keys);
        return path;
    }
    // The arguments go into the command line as given, so a caller quotes any argument the shell
    // would split or expand.
    ProcessResult Run(const std::string& args) { return RunProcess(kCli + " session " + args); }
};

TEST(SessionCommand, ListsEverySettingInTableOrderThenTheKeyMap)
{
    SessionFiles f;
    CSettings settings;
    // A quote and a carriage return in a string setting are listed escaped, as "\x22" and "<CR>".
    settings.SetString(Setting::Title, "say \"hi\"\r");
    settings.SetArrayString(Setting::ButtonCaption, 4, "Five");
    settings.SetArrayInt(Setting::ButtonAction, 31, 2);
    CKeyMap keys;
    // With the map cleared, the last four lines of the listing come only from the two table
    // entries and two definitions set below.
    keys.Clear();
    keys.SetTableEntry(8, 71);
    keys.SetTableEntry(112, 254);
    keys.AppendDefinition({112, 0, 254, "Window: Hold Screen"});
    keys.AppendDefinition({65, 6, 255, "\x1b<"});
    const ProcessResult r = f.Run("'" + f.Write("list.ZRN", settings, keys) + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());

    std::vector<std::string> expectedKeys;
    // Every non-array setting is expected once, in descriptor order.
    for (int n = 0; n < settings.Count(); ++n)
        if (CSettings::Descriptor(n).type != SettingType::Array)
            expectedKeys.push_back(CSettings::Descriptor(n).key);
    // The two array elements set above are expected at the index given by Setting::ButtonCaption's
    // value, ButtonCaption[4] first.
    expectedKeys.insert(expectedKeys.begin() + Setting::ButtonCaption, {"ButtonCaption[4]", "ButtonAction[31]"});
    const std::vector<std::string> lines = Lines(r.out);
    // The extra four lines are the key map's.
    ASSERT_EQ(lines.size(), expectedKeys.size() + 4);
    for (size_t i = 0; i < expectedKeys.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, lines[i].find('=')), expectedKeys[i]);

    for (const char* line : {
             "CursorType=0",
             "FontName=\"Courier New\"",
             "AnswerBack=\"\"",
             "Title=\"say \\x22hi\\x22<CR>\"",
             "ZModemInit=\"rz<CR>\"",
             "ButtonCaption[4]=\"Five\"",
             "ButtonAction[31]=2",
             "Palette=00000000800000000080000000008000808000008000800000808000c0c0c000808080"
             "00ff00000000ff00000000ff00ffff0000ff00ff0000ffff00ffffff00",
             "DisplayAttr=00000000000000000000000000000000",
         })
        EXPECT_TRUE(Contains(lines, line)) << line << "\n" << r.out;
    // Table entries are listed before definitions, and in "\x1b<" the escape byte is shown as
    // "<ESC>" while a literal '<' is written as "\<".
    const std::vector<std::string> keyLines(lines.end() - 4, lines.end());
    EXPECT_EQ(keyLines, (std::vector<std::string>{"key 8 0 71 \"\"", "key 112 0 254 \"\"",
                                                  "key 112 0 254 \"Window: Hold Screen\"",
                                                  "key 65 6 255 \"<ESC>\\<\""}));
}

TEST(SessionCommand, SetsAndSavesThenReadsTheSavedFileBack)
{
    SessionFiles f;
    CSettings settings;
    CKeyMap keys;
    const std::string in = f.Write("in.ZRN", settings, keys);
    const std::string out = f.folder / "out.ZRN";
    const ProcessResult changed = f.Run(in + " --set Columns=132 --set 'ButtonString[0]=ls<CR>' --set "
                                        "'Title=a\\x22b' --save " + out);
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_TRUE(Contains(Lines(changed.out), "Columns=132"));
    EXPECT_TRUE(Contains(Lines(changed.out), "ButtonString[0]=\"ls<CR>\""));

    const ProcessResult reread = f.Run(out);
    ASSERT_EQ(reread.status, 0) << reread.err;
    // The saved file lists exactly as the changed settings did, so saving and loading keep every
    // listed value.
    EXPECT_EQ(reread.out, changed.out);

    CSettings loaded;
    CKeyMap loadedKeys;
    ASSERT_EQ(CSessionFile::Load(out, loaded, loadedKeys), CSessionFile::LoadResult::Loaded);
    EXPECT_EQ(loaded.GetString(Setting::Title), "a\"b");
    EXPECT_EQ(loaded.GetArrayString(Setting::ButtonString, 0), "ls\r");
    // No --set touched the key map, so it comes back equal to the default one.
    EXPECT_EQ(loadedKeys, keys);
}

// Every failed load must exit 1, print nothing on stdout and never write the --save file.
TEST(SessionCommand, FailedLoadsPrintTheirMessageAndExitOne)
{
    SessionFiles f;
    const std::string old = f.folder / "old.ZRN";
    std::ofstream(old) << "\x14ZRN V2.01 Setup File";
    const std::string junk = f.folder / "junk.ZRN";
    std::ofstream(junk) << "junk";
    struct Case {
        std::string path;
        std::string message;
    };
    const std::string fifo = f.folder / "fifo.ZRN";
    // A FIFO at the path is expected to be refused as an unexpected format.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {old, std::string(CSessionFile::kOldVersionMessage)},
        {junk, "Unexpected file format."},
        {f.folder / "absent.ZRN", "Cannot read the file."},
        {"/dev/zero", "Unexpected file format."},
        {fifo, "Unexpected file format."},
    };
    for (const Case& c : cases) {
        const ProcessResult r = f.Run(c.path + " --save " + (f.folder / "never.ZRN"));
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_TRUE(r.out.empty()) << c.path;
        // The message is looked for anywhere in stderr, so the program may add text around it.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(f.folder / "never.ZRN"));
}

TEST(SessionCommand, BadInvocations)
{
    SessionFiles f;
    CSettings settings;
    CKeyMap keys;
    const std::string in = f.Write("in.ZRN", settings, keys);
    struct Case {
        std::string args;
        int status;
    };
    // Errors in the arguments exit 2; a save into a folder that does not exist fails only when
    // writing, and exits 1. Each prints exactly one line on stderr.
    const Case cases[] = {
        {"", 2},
        {in + " --set NoSuchKey=1", 2},
        {in + " --set Columns=wide", 2},
        {in + " --bogus", 2},
        {in + " " + in, 2},
        {in + " --save", 2},
        {in + " --save " + (f.folder / "no/such/folder.ZRN"), 1},
    };
    for (const Case& c : cases) {
        const ProcessResult r = f.Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    }
}

// --set takes only values the terminal can use, and only elements a setting has.
TEST(SessionCommand, ValuesOutOfRangeAreBadOptions)
{
    SessionFiles f;
    const std::string in = f.Write("in.ZRN", CSettings(), CKeyMap());
    struct Case {
        const char* option;
        const char* message;
    };
    const Case cases[] = {
        {"Columns=0", "\"Columns\" must be 80 or 132, got 0"},
        {"Lines=23", "\"Lines\" must be 24, 25, 36, 48, 72 or 144, got 23"},
        {"Pages=100000", "\"Pages\" must be 1 to 6, got 100000"},
        {"Pages=0", "\"Pages\" must be 1 to 6, got 0"},
        {"TabList[999]=1", "\"TabList[999]\" is out of range: \"TabList\" has elements 0 to 131"},
        {"ButtonString[32]=x", "\"ButtonString[32]\" is out of range: \"ButtonString\" has elements 0 to 31"},
    };
    for (const Case& c : cases) {
        // Single quotes keep the shell from reading the brackets in "TabList[999]".
        const ProcessResult r = f.Run(in + " --set '" + c.option + "'");
        EXPECT_EQ(r.status, 2) << c.option;
        EXPECT_TRUE(r.out.empty()) << c.option;
        // The whole of stderr is compared: the program's prefix, the message and one newline.
        EXPECT_EQ(r.err, std::string("brindlark-cli session: ") + c.message + "\n");
    }
    // The largest allowed values and the last TabList element must all be accepted.
    const ProcessResult inRange = f.Run(in + " --set Columns=132 --set Lines=144 --set Pages=1 --set TabList[131]=1");
    EXPECT_EQ(inRange.status, 0) << inRange.err;
}

// Saving writes through a link to the file it names; a FIFO or a device at the path is
// refused, and stays what it was.
TEST(SessionCommand, SaveWritesThroughLinksAndRefusesOtherFiles)
{
    SessionFiles f;
    const std::string in = f.Write("in.ZRN", CSettings(), CKeyMap());
    const std::string link = f.folder / "link.ZRN";
    // The link's relative target is resolved in the link's folder, and target.ZRN does not exist
    // yet, so the save has to create it through the link.
    ASSERT_EQ(symlink("target.ZRN", link.c_str()), 0);
    const ProcessResult saved = f.Run(in + " --set Columns=132 --save " + link);
    ASSERT_EQ(saved.status, 0) << saved.err;
    // The save leaves the link in place instead of replacing it with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(Contains(Lines(f.Run(f.folder / "target.ZRN").out), "Columns=132"));

    const std::string fifo = f.folder / "fifo.ZRN";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = f.folder / "device.ZRN";
    // This link leads to a device, so following it must still end in a refusal; the folder itself
    // is refused in the same way.
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    for (const std::string& out : {fifo, device, f.folder.Path()}) {
        const ProcessResult r = f.Run(in + " --save " + out);
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_EQ(r.err, "brindlark-cli session: " + out + ": cannot write the session file: not a regular file\n");
    }
    // After the refusals the FIFO and the link are still what they were.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(device));
}

} // namespace
