// The session front end as a user runs it: listing a session file, changing and saving it,
// and failed loads.

#include "RunProcess.h"
#include "TempFolder.h"
#include "settings/CKeyMap.h"
#include "settings/CSessionFile.h"
#include "settings/CSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

const std::string kCli = BRINDLARK_CLI;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct SessionFiles {
    TempFolder folder;

    std::string Write(const std::string& name, const CSettings& settings, const CKeyMap& keys)
    {
        const std::string path = folder / name;
        std::ofstream(path, std::ios::binary) << CSessionFile::Write(settings, keys);
        return path;
    }
    ProcessResult Run(const std::string& args) { return RunProcess(kCli + " session " + args); }
};

TEST(SessionCommand, ListsEverySettingInTableOrderThenTheKeyMap)
{
    SessionFiles f;
    CSettings settings;
    settings.SetString(Setting::Title, "say \"hi\"\r");
    settings.SetArrayString(Setting::ButtonCaption, 4, "Five");
    settings.SetArrayInt(Setting::ButtonAction, 31, 2);
    CKeyMap keys;
    keys.Clear();
    keys.SetTableEntry(8, 71);
    keys.SetTableEntry(112, 254);
    keys.AppendDefinition({112, 0, 254, "Window: Hold Screen"});
    keys.AppendDefinition({65, 6, 255, "\x1b<"});
    const ProcessResult r = f.Run("'" + f.Write("list.ZRN", settings, keys) + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());

    std::vector<std::string> expectedKeys;
    for (int n = 0; n < settings.Count(); ++n)
        if (CSettings::Descriptor(n).type != SettingType::Array)
            expectedKeys.push_back(CSettings::Descriptor(n).key);
    expectedKeys.insert(expectedKeys.begin() + Setting::ButtonCaption, {"ButtonCaption[4]", "ButtonAction[31]"});
    const std::vector<std::string> lines = Lines(r.out);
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
    EXPECT_EQ(reread.out, changed.out);

    CSettings loaded;
    CKeyMap loadedKeys;
    ASSERT_EQ(CSessionFile::Load(out, loaded, loadedKeys), CSessionFile::LoadResult::Loaded);
    EXPECT_EQ(loaded.GetString(Setting::Title), "a\"b");
    EXPECT_EQ(loaded.GetArrayString(Setting::ButtonString, 0), "ls\r");
    EXPECT_EQ(loadedKeys, keys);
}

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
    const Case cases[] = {
        {old, std::string(CSessionFile::kOldVersionMessage)},
        {junk, "Unexpected file format."},
        {f.folder / "absent.ZRN", "Cannot read the file."},
    };
    for (const Case& c : cases) {
        const ProcessResult r = f.Run(c.path + " --save " + (f.folder / "never.ZRN"));
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_TRUE(r.out.empty()) << c.path;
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

} // namespace
