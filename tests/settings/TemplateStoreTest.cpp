// Templates: listing, saving and loading by name, new sessions, the template commands'
// messages and the default-template edit.

#include "HangGuard.h"
#include "RunProcess.h"
#include "TempFolder.h"
#include "platform/CScriptedPrompt.h"
#include "settings/CKeyMap.h"
#include "settings/CSettings.h"
#include "settings/CTemplateStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

using LoadResult = CSessionFile::LoadResult;

// Each test gets a fresh temporary folder, a store rooted at it and a prompt that records the
// messages shown; store is declared after folder, so it is built from an existing path.
struct Templates {
    TempFolder folder;
    CTemplateStore store{folder.Path()};
    CScriptedPrompt prompt;

    // Saves a template that differs from CSettings defaults only in the column count, with an
    // empty key map.
    void SaveWithColumns(const std::string& name, int columns)
    {
        CSettings settings;
        CKeyMap keys;
        settings.SetInt(Setting::Columns, columns);
        ASSERT_TRUE(store.Save(name, settings, keys));
    }
    // Writes raw bytes under a name in the folder, bypassing the store, to plant other files or
    // damaged templates; the temporary stream closes at the end of the statement.
    void WriteFile(const std::string& name, const std::string& bytes) { std::ofstream(folder / name) << bytes; }
};

TEST(TemplateStore, ListsTemplateFilesByName)
{
    Templates t;
    EXPECT_TRUE(t.store.Names().empty());
    t.SaveWithColumns("default", 80);
    t.SaveWithColumns("Wide host", 132);
    // Files the listing must skip: another extension, a lower-case .zrn, a name that is only the
    // extension, and a directory ending in .ZRN.
    t.WriteFile("notes.txt", "");
    t.WriteFile("lower.zrn", "");
    t.WriteFile(".ZRN", "");
    std::filesystem::create_directory(t.folder / "folder.ZRN");
    // Names come back without the extension and in byte order, so "Wide host" sorts before
    // "default" because 'W' comes before 'd'.
    EXPECT_EQ(t.store.Names(), (std::vector<std::string>{"Wide host", "default"}));
    EXPECT_TRUE(std::filesystem::exists(t.folder / "Wide host.ZRN"));
}

TEST(TemplateStore, SaveAndLoadByName)
{
    Templates t;
    t.SaveWithColumns("wide", 132);
    CSettings settings;
    CKeyMap keys;
    // The preset is loaded first so the check below shows that Load replaces the key map with the
    // saved empty one instead of merging into it.
    keys.LoadPreset(CKeyMap::PRESET_LINUX);
    ASSERT_EQ(t.store.Load("wide", settings, keys), LoadResult::Loaded);
    EXPECT_EQ(settings.GetInt(Setting::Columns), 132);
    EXPECT_EQ(keys, CKeyMap());
    EXPECT_EQ(t.store.Load("absent", settings, keys), LoadResult::Unreadable);
}

TEST(TemplateStore, NamesThatWouldLeaveTheFolderAreRefused)
{
    Templates t;
    CSettings settings;
    CKeyMap keys;
    // Empty names, dot names, names with a separator and absolute paths are refused by both Save
    // and Load.
    for (const char* name : {"", ".", "..", "../outside", "a/b", "/tmp/x"}) {
        EXPECT_FALSE(t.store.Save(name, settings, keys)) << name;
        EXPECT_EQ(t.store.Load(name, settings, keys), LoadResult::Unreadable) << name;
    }
    // A name with an embedded NUL byte is refused too, and nothing reaches the folder or its
    // parent.
    EXPECT_FALSE(t.store.Save(std::string("nul\0byte", 8), settings, keys));
    EXPECT_TRUE(t.store.Names().empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(t.folder.Path()).parent_path() / "outside.ZRN"));
}

TEST(TemplateStore, NewSessionsStartFromTheDefaultTemplate)
{
    Templates t;
    CSettings fresh;
    CKeyMap freshKeys;
    // Without a template of the user's, lines wrap; the user's template decides otherwise.
    EXPECT_EQ(t.store.LoadNewSession(fresh, freshKeys), LoadResult::Unreadable);
    // With no default template, LoadNewSession still fills in new-session values: 80 columns and
    // AutoWrap 1, while a template saved from a plain CSettings carries AutoWrap 0.
    EXPECT_EQ(fresh.GetInt(Setting::Columns), 80);
    EXPECT_EQ(fresh.GetInt(Setting::AutoWrap), 1);

    t.SaveWithColumns("default", 132);
    CSettings settings;
    CKeyMap keys;
    // The saved template's values, 132 columns and AutoWrap 0, replace the new-session ones.
    EXPECT_EQ(t.store.LoadNewSession(settings, keys), LoadResult::Loaded);
    EXPECT_EQ(settings.GetInt(Setting::Columns), 132);
    EXPECT_EQ(settings.GetInt(Setting::AutoWrap), 0);

    // A damaged default reports WrongKind, and the settings still get the new-session values, not
    // the earlier template's 132 columns.
    t.WriteFile("default.ZRN", "\x03xyz");
    CSettings afterBadDefault;
    EXPECT_EQ(t.store.LoadNewSession(afterBadDefault, keys), LoadResult::WrongKind);
    EXPECT_EQ(afterBadDefault.GetInt(Setting::Columns), 80);
    EXPECT_EQ(afterBadDefault.GetInt(Setting::AutoWrap), 1);
}

TEST(TemplateStore, TemplateCommandsReportFailures)
{
    struct Case {
        const char* what;
        std::string fileBytes;   // empty: no file
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"missing", "", {"message: Cannot load settings from template."}},
        {"wrong kind", "\x05junk!", {"message: Cannot load settings from template."}},
        {"old version", "\x14ZRN V2.50 Setup File",
         {"message: " + std::string(CSessionFile::kOldVersionMessage), "message: Cannot load settings from template."}},
    };
    // Every failing load leaves the caller's 100 columns untouched; the old-version file shows its
    // own message before the general one.
    for (const Case& c : cases) {
        Templates t;
        if (!c.fileBytes.empty())
            t.WriteFile("bad.ZRN", c.fileBytes);
        CSettings settings;
        settings.SetInt(Setting::Columns, 100);
        CKeyMap keys;
        EXPECT_FALSE(t.store.LoadWithMessages("bad", settings, keys, t.prompt)) << c.what;
        EXPECT_EQ(t.prompt.Shown(), c.shown) << c.what;
        EXPECT_EQ(settings.GetInt(Setting::Columns), 100) << c.what;
    }

    // An empty name asks for a name, a name with a separator cannot be saved, and a successful
    // save and load show nothing, so exactly two messages appear.
    Templates t;
    CSettings settings;
    CKeyMap keys;
    EXPECT_FALSE(t.store.SaveWithMessages("", settings, keys, t.prompt));
    EXPECT_FALSE(t.store.SaveWithMessages("a/b", settings, keys, t.prompt));
    EXPECT_TRUE(t.store.SaveWithMessages("good", settings, keys, t.prompt));
    EXPECT_TRUE(t.store.LoadWithMessages("good", settings, keys, t.prompt));
    EXPECT_EQ(t.prompt.Shown(), (std::vector<std::string>{"message: Please select or type a template name.",
                                                          "message: Cannot save to this template. Check template name."}));
}

TEST(TemplateStore, EditingTheDefaultTemplate)
{
    Templates t;
    // Missing: the edit starts from what a new session gets and creates the template.
    int seenColumns = 0;
    int seenAutoWrap = 0;
    // Records what the edit starts from, widens by one column and adds a key binding; returning
    // true asks EditDefault to save.
    auto widen = [&](CSettings& settings, CKeyMap& keys) {
        seenColumns = settings.GetInt(Setting::Columns);
        seenAutoWrap = settings.GetInt(Setting::AutoWrap);
        settings.SetInt(Setting::Columns, seenColumns + 1);
        keys.Set(65, KEYMOD_CTRL, KEYACT_SEND, "a");
        return true;
    };
    // With no default template the first edit starts from the new-session values, 80 columns and
    // AutoWrap 1, and creates the file; the second edit starts from the saved 81.
    EXPECT_EQ(t.store.EditDefault(widen, t.prompt), CTemplateStore::EditResult::Saved);
    EXPECT_EQ(seenColumns, 80);
    EXPECT_EQ(seenAutoWrap, 1);
    EXPECT_EQ(t.store.EditDefault(widen, t.prompt), CTemplateStore::EditResult::Saved);
    EXPECT_EQ(seenColumns, 81);

    // Cancelled: the file stays as it was.
    const std::string before = ReadWholeFile(t.folder / "default.ZRN");
    // An editor returning false leaves the file byte for byte as it was, although it changed the
    // settings it was given.
    EXPECT_EQ(t.store.EditDefault([](CSettings& s, CKeyMap&) { s.SetInt(Setting::Columns, 1); return false; },
                                  t.prompt),
              CTemplateStore::EditResult::Cancelled);
    EXPECT_EQ(ReadWholeFile(t.folder / "default.ZRN"), before);

    // Unreadable: the edit starts from the defaults again.
    t.WriteFile("default.ZRN", "garbage");
    // An unreadable default makes the edit start again from 80 columns without any message, and
    // the save replaces the garbage with 81.
    EXPECT_EQ(t.store.EditDefault(widen, t.prompt), CTemplateStore::EditResult::Saved);
    EXPECT_EQ(seenColumns, 80);
    EXPECT_TRUE(t.prompt.Shown().empty());

    CSettings settings;
    CKeyMap keys;
    // Loading the result confirms that both the column count and the key binding were written.
    ASSERT_EQ(t.store.Load("default", settings, keys), LoadResult::Loaded);
    EXPECT_EQ(settings.GetInt(Setting::Columns), 81);
    EXPECT_EQ(keys.Lookup(65, KEYMOD_CTRL), (KeyAction{KEYACT_SEND, "a"}));
}

TEST(TemplateStore, DefaultTemplateThatCannotBeWritten)
{
    TempFolder folder;
    // The store's folder does not exist, so saving after an accepting editor gives SaveFailed and
    // exactly one message.
    CTemplateStore store(folder / "missing folder");
    CScriptedPrompt prompt;
    EXPECT_EQ(store.EditDefault([](CSettings&, CKeyMap&) { return true; }, prompt),
              CTemplateStore::EditResult::SaveFailed);
    EXPECT_EQ(prompt.Shown(), (std::vector<std::string>{"message: Can't save settings into default template."}));
}

// A template that is a FIFO is neither waited on when loading nor replaced when saving.
TEST(TemplateStore, ATemplateThatIsNoRegularFileIsLeftAlone)
{
    HangGuard guard("a FIFO as a template");
    Templates t;
    // A FIFO named like a template; the guard is created first and held for the whole test.
    ASSERT_EQ(mkfifo((t.folder / "pipe.ZRN").c_str(), 0600), 0);
    CSettings settings;
    CKeyMap keys;
    // Load reports WrongKind for it, and SaveWithMessages refuses it with the same message as a
    // bad name, leaving the FIFO in place.
    EXPECT_EQ(t.store.Load("pipe", settings, keys), LoadResult::WrongKind);
    EXPECT_FALSE(t.store.SaveWithMessages("pipe", settings, keys, t.prompt));
    EXPECT_EQ(t.prompt.Shown(),
              (std::vector<std::string>{"message: Cannot save to this template. Check template name."}));
    EXPECT_TRUE(std::filesystem::is_fifo(t.folder / "pipe.ZRN"));
}

} // namespace
