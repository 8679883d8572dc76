// The user buttons: what pressing each kind of button does, and how the save dialog lists them.

#include "settings/ButtonBar.h"
#include "settings/CSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records each call as one string, so a press can be checked against a single expected call or
// against none.
struct RecordingTarget : IButtonTarget {
    void SendBytes(std::string_view bytes) override { calls.push_back("send " + std::string(bytes)); }
    void RunScript(std::string_view text, bool isFile) override
    {
        calls.push_back((isFile ? "file " : "script ") + std::string(text));
    }
    std::vector<std::string> calls;
};

TEST(ButtonBar, PressingDoesWhatTheButtonHolds)
{
    struct Case {
        int action;
        const char* string;
        bool done;
        const char* call;   // nullptr: nothing happens
    };
    // Send strings are translated, so "ls^M\<x\x41" becomes "ls", a carriage return, "<x" and "A".
    // Script text goes through unchanged, "<CR>" included. An empty string, a bad \x escape, or an
    // action of 3 or -1 does nothing, and the press returns false.
    const Case cases[] = {
        {BUTTON_SEND, "<ESC>[2J", true, "send \x1b[2J"},
        {BUTTON_SEND, "ls^M\\<x\\x41", true, "send ls\r<xA"},
        {BUTTON_SCRIPT_TEXT, "term.Send(\"<CR>\");", true, "script term.Send(\"<CR>\");"},
        {BUTTON_SCRIPT_FILE, "/tmp/login.bts", true, "file /tmp/login.bts"},
        {BUTTON_SEND, "", false, nullptr},
        {BUTTON_SCRIPT_TEXT, "", false, nullptr},
        {BUTTON_SEND, "bad \\xZZ escape", false, nullptr},
        {3, "unknown action", false, nullptr},
        {-1, "negative action", false, nullptr},
    };
    for (const Case& c : cases) {
        CSettings settings;
        // Buttons are numbered from 1 while the settings arrays start at 0, so button 32 reads
        // index 31.
        settings.SetArrayInt(Setting::ButtonAction, 31, c.action);
        settings.SetArrayString(Setting::ButtonString, 31, c.string);
        RecordingTarget target;
        EXPECT_EQ(PressButton(settings, 32, target), c.done) << c.string;
        EXPECT_EQ(target.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.string;
    }
}

TEST(ButtonBar, OnlyButtonsOneToThirtyTwoExist)
{
    CSettings settings;
    // Every button holds a string, so only the button number decides whether a press works.
    for (int i = 0; i < kButtonCount; ++i)
        settings.SetArrayString(Setting::ButtonString, i, "x");
    RecordingTarget target;
    EXPECT_TRUE(PressButton(settings, 1, target));
    EXPECT_FALSE(PressButton(settings, 0, target));
    EXPECT_FALSE(PressButton(settings, 33, target));
    // Only the press of button 1 reached the target.
    EXPECT_EQ(target.calls.size(), 1u);
}

TEST(ButtonBar, ListLabels)
{
    CSettings settings;
    settings.SetArrayString(Setting::ButtonCaption, 0, "Login");
    // The number is two digits; without a caption the label ends in a space; a number beyond 32
    // gives an empty label.
    EXPECT_EQ(ButtonListLabel(settings, 1), "Button #01 Login");
    EXPECT_EQ(ButtonListLabel(settings, 32), "Button #32 ");
    EXPECT_EQ(ButtonListLabel(settings, 33), "");
}

} // namespace
