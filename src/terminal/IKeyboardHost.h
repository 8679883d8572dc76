#pragma once
// What the keyboard encoder asks of its session: bytes to the host, menu commands and
// scripts run on a key's behalf, the margin bell, and a Num Lock press to make the
// keyboard's light follow the keypad mode.

#include <string_view>

class IKeyboardHost {
public:
    virtual ~IKeyboardHost() = default;

    // Through the connection's Send: local echo and macro recording apply.
    virtual void Send(std::string_view bytes) = 0;
    // The menu command at `path` ("Window: Hold Screen"), as if chosen from the menu;
    // nothing when there is no such command.
    virtual void RunMenuCommand(std::string_view path) = 0;
    // Scripts started by the user, not by the host.
    virtual void RunScript(std::string_view text) = 0;
    virtual void RunScriptFile(std::string_view path) = 0;
    // The system's asterisk sound.
    virtual void Beep() = 0;
    // A synthesised Num Lock press and release; a platform that cannot synthesise key
    // presses leaves the keyboard as it is.
    virtual void PressNumLock() {}
};
