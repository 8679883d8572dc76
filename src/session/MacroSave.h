#pragma once
// Saving a recorded macro where the save dialog's choices say: on a button (caption, action
// "run script text", the macro as its string) and on a key (code 253, the macro as its
// text). Copying to the clipboard takes the macro text as it is.

#include <cstdint>
#include <string>
#include <string_view>

class CKeyMap;
class CSettings;

struct MacroSaveChoices {
    bool toButton = false;
    int button = 1;          // 1..32
    std::string caption;     // required with a button
    bool toKey = false;
    std::string key;         // a key name of layout 0 (any case) or one character
    uint8_t modifiers = 0;   // KEYMOD_ALT, KEYMOD_CTRL, KEYMOD_SHIFT
};

constexpr std::string_view kMacroNeedsCaptionMessage = "Please specify a caption for the button.";
constexpr std::string_view kMacroNeedsKeyMessage = "Please specify a single character for mapped key.";

// Checks every choice before changing anything, so that a refused dialog (which stays open)
// leaves settings and key map as they were. Returns the message to show, or an empty view
// when the macro was saved. Button settings change by name, so the settings' change hook
// hears of them.
std::string_view SaveMacro(std::string_view macro, const MacroSaveChoices& choices, CSettings& settings,
                           CKeyMap& keyMap);
