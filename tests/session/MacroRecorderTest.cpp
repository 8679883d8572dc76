// The macro recorder, driven by a clock the test sets, and saving a macro to a button or key.

#include "platform/CScriptedPrompt.h"
#include "settings/KeyString.h"
#include "settings/CKeyMap.h"
#include "session/CMacroRecorder.h"
#include "settings/CSettings.h"
#include "session/MacroSave.h"

#include <gtest/gtest.h>

namespace {

struct Recorder {
    int64_t now = 1'000'000;   // an arbitrary starting point of the steady clock
    CMacroRecorder recorder{[this] { return now; }};
    CScriptedPrompt prompt;

    void Record(std::string_view bytes) { recorder.Record(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }

    // Records each chunk at its time in milliseconds since the start.
    void Play(const std::vector<std::pair<int64_t, std::string>>& chunks)
    {
        const int64_t start = now;
        for (const auto& [at, bytes] : chunks) {
            now = start + at;
            Record(bytes);
        }
    }
};

TEST(MacroRecorder, PausesOfMoreThanHalfASecondBecomeSleeps)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int64_t, std::string>> chunks;
        const char* macro;
    };
    const Case cases[] = {
        {"typing ls, a pause, Enter", {{0, "l"}, {150, "s"}, {1150, "\r"}},
         "term.Send(\"ls\");\r\nsys.Sleep(1000);\r\nterm.Send(\"<CR>\");\r\n"},
        {"exactly 500 ms joins", {{10, "a"}, {510, "b"}}, "term.Send(\"ab\");\r\n"},
        {"501 ms splits", {{10, "a"}, {511, "b"}}, "term.Send(\"a\");\r\nsys.Sleep(501);\r\nterm.Send(\"b\");\r\n"},
        {"the gap counts from the last chunk", {{0, "a"}, {400, "b"}, {800, "c"}, {2000, "d"}},
         "term.Send(\"abc\");\r\nsys.Sleep(1200);\r\nterm.Send(\"d\");\r\n"},
        {"a first chunk at the start still times the next", {{0, "a"}, {2000, "b"}},
         "term.Send(\"a\");\r\nsys.Sleep(2000);\r\nterm.Send(\"b\");\r\n"},
        {"a pause before the first chunk is not recorded", {{5000, "a"}}, "term.Send(\"a\");\r\n"},
        {"empty chunks are ignored", {{0, "a"}, {3000, ""}, {3100, "b"}},
         "term.Send(\"a\");\r\nsys.Sleep(3100);\r\nterm.Send(\"b\");\r\n"},
        {"chunks are encoded", {{0, std::string("\x1b[A\n\t\x7f\x9b<\\^\xe9", 11)}},
         "term.Send(\"<ESC>[A<LF>^I\\x7f<CSI>\\<\\\\\\^\\xe9\");\r\n"},
        {"a double quote keeps the literal closed", {{0, "echo \"hi\""}}, "term.Send(\"echo \\x22hi\\x22\");\r\n"},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.recorder.Start();
        EXPECT_TRUE(r.recorder.Recording());
        r.Play(c.chunks);
        EXPECT_EQ(r.recorder.Stop(r.prompt), std::optional<std::string>(c.macro)) << c.what;
        EXPECT_FALSE(r.recorder.Recording());
        EXPECT_TRUE(r.prompt.Shown().empty()) << c.what;
    }
}

TEST(MacroRecorder, RecordedLiteralsDecodeToTheSentBytes)
{
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    Recorder r;
    r.recorder.Start();
    r.Record(everyByte);
    const std::optional<std::string> macro = r.recorder.Stop(r.prompt);
    ASSERT_TRUE(macro);
    const std::string prefix = "term.Send(\"", suffix = "\");\r\n";
    ASSERT_EQ(macro->substr(0, prefix.size()), prefix);
    ASSERT_EQ(macro->substr(macro->size() - suffix.size()), suffix);
    const std::string literal = macro->substr(prefix.size(), macro->size() - prefix.size() - suffix.size());
    EXPECT_EQ(literal.find('"'), std::string::npos);
    EXPECT_EQ(DecodeKeyString(literal), everyByte);
}

TEST(MacroRecorder, NothingTypedIsReportedAndIgnored)
{
    Recorder r;
    r.recorder.Start();
    EXPECT_EQ(r.recorder.Stop(r.prompt), std::nullopt);
    EXPECT_EQ(r.prompt.Shown(),
              (std::vector<std::string>{"message: You didn't type anything, so the macro will be ignored."}));
}

TEST(MacroRecorder, RecordsOnlyBetweenStartAndStop)
{
    Recorder r;
    r.Record("before");
    EXPECT_EQ(r.recorder.Stop(r.prompt), std::nullopt);   // not recording: no message either
    EXPECT_TRUE(r.prompt.Shown().empty());

    r.recorder.Start();
    r.Record("one");
    r.now += 10'000;
    r.recorder.Start();   // while recording: goes on with the same macro and times
    r.Record("two");
    EXPECT_EQ(r.recorder.Stop(r.prompt), "term.Send(\"one\");\r\nsys.Sleep(10000);\r\nterm.Send(\"two\");\r\n");
    r.Record("after");

    r.recorder.Start();   // a new macro
    r.now += 60'000;
    r.Record("three");
    EXPECT_EQ(r.recorder.Stop(r.prompt), "term.Send(\"three\");\r\n");
}

// A session whose change hook records what it is asked.
struct HookedSettings : CSettings {
    bool AcceptChange(int number, int element) override
    {
        changes.emplace_back(number, element);
        return true;
    }
    std::vector<std::pair<int, int>> changes;
};

const std::string kMacro = "term.Send(\"ls\");\r\n";

TEST(MacroSave, ToAButtonThroughTheChangeHook)
{
    HookedSettings settings;
    CKeyMap keys;
    const CKeyMap before = keys;
    MacroSaveChoices choices;
    choices.toButton = true;
    choices.button = 3;
    choices.caption = "List";
    EXPECT_EQ(SaveMacro(kMacro, choices, settings, keys), "");
    EXPECT_EQ(settings.GetArrayString(Setting::ButtonCaption, 2), "List");
    EXPECT_EQ(settings.GetArrayInt(Setting::ButtonAction, 2), 1);
    EXPECT_EQ(settings.GetArrayString(Setting::ButtonString, 2), kMacro);
    EXPECT_EQ(settings.changes, (std::vector<std::pair<int, int>>{
                                    {Setting::ButtonCaption, 2}, {Setting::ButtonAction, 2}, {Setting::ButtonString, 2}}));
    EXPECT_EQ(keys, before);
}

TEST(MacroSave, ToAKeyByNameOrCharacter)
{
    struct Case {
        const char* key;
        uint8_t modifiers;
        int code;
    };
    const Case cases[] = {
        {"F5", KEYMOD_CTRL, 116},
        {"numpadadd", KEYMOD_ALT | KEYMOD_SHIFT, 107},   // names compare without regard to case
        {"a", KEYMOD_CTRL, 65},                           // a letter is its key
        {";", KEYMOD_NONE, 186},
        {"~", KEYMOD_SHIFT, 126},                         // no such name: the character's code
    };
    for (const Case& c : cases) {
        CSettings settings;
        CKeyMap keys;
        MacroSaveChoices choices;
        choices.toKey = true;
        choices.key = c.key;
        choices.modifiers = c.modifiers | KEYMOD_CAPS;
        EXPECT_EQ(SaveMacro(kMacro, choices, settings, keys), "") << c.key;
        EXPECT_EQ(keys.Lookup(c.code, c.modifiers), (KeyAction{KEYACT_SCRIPT_TEXT, kMacro})) << c.key;
    }
}

// A refused dialog stays open and nothing changes, even for the choices that were fine.
TEST(MacroSave, MissingCaptionOrKeyChangesNothing)
{
    struct Case {
        bool toButton;
        const char* caption;
        bool toKey;
        const char* key;
        std::string_view message;
    };
    const Case cases[] = {
        {true, "", true, "F1", kMacroNeedsCaptionMessage},
        {true, "", false, "", kMacroNeedsCaptionMessage},
        {true, "ok", true, "two", kMacroNeedsKeyMessage},
        {false, "", true, "", kMacroNeedsKeyMessage},
    };
    EXPECT_EQ(kMacroNeedsCaptionMessage, "Please specify a caption for the button.");
    EXPECT_EQ(kMacroNeedsKeyMessage, "Please specify a single character for mapped key.");
    for (const Case& c : cases) {
        HookedSettings settings;
        CKeyMap keys;
        const CKeyMap before = keys;
        MacroSaveChoices choices{c.toButton, 1, c.caption, c.toKey, c.key, 0};
        EXPECT_EQ(SaveMacro(kMacro, choices, settings, keys), c.message);
        EXPECT_TRUE(settings.changes.empty());
        EXPECT_EQ(keys, before);
    }
}

TEST(MacroSave, ToButtonAndKeyTogether)
{
    CSettings settings;
    CKeyMap keys;
    MacroSaveChoices choices{true, 32, "Both", true, "Home", KEYMOD_SHIFT};
    EXPECT_EQ(SaveMacro(kMacro, choices, settings, keys), "");
    EXPECT_EQ(settings.GetArrayString(Setting::ButtonString, 31), kMacro);
    EXPECT_EQ(keys.Lookup(36, KEYMOD_SHIFT), (KeyAction{KEYACT_SCRIPT_TEXT, kMacro}));
}

} // namespace
