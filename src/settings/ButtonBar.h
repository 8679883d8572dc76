#pragma once
// The 32 user buttons, held in the settings "ButtonCaption", "ButtonString" and
// "ButtonAction" (element i-1 for button i).

#include <string>
#include <string_view>

class CSettings;

constexpr int kButtonCount = 32;

enum ButtonAction : int {
    BUTTON_SEND = 0,          // the string, decoded from the key-string notation, goes to the host
    BUTTON_SCRIPT_TEXT = 1,   // the string is run as script text
    BUTTON_SCRIPT_FILE = 2,   // the string names a script file to run
};

// What a pressed button drives: the session's connection and its script runner.
class IButtonTarget {
public:
    virtual ~IButtonTarget() = default;
    virtual void SendBytes(std::string_view bytes) = 0;
    // `text` is script text, or the path of a script file when `isFile`.
    virtual void RunScript(std::string_view text, bool isFile) = 0;
};

// Does what button `button` (1..32) holds. Returns false and does nothing for a button
// outside 1..32, an empty string, an unknown action or a string that does not decode.
bool PressButton(const CSettings& settings, int button, IButtonTarget& target);

// The button as the macro save dialog lists it: "Button #%02d %s" with number and caption.
std::string ButtonListLabel(const CSettings& settings, int button);
