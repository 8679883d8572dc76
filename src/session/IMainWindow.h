#pragma once
// What a session asks of the main window that shows it: menu commands by their text path
// (a script's `DoMenu`) and opening another session file (a script's `LoadSession`). Called
// on the UI thread; the main window outlives its sessions.

#include <string>
#include <string_view>

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The command at a text path: item names from the menu bar down, separated by ":", each
    // compared with the menu's texts with their "&" marks skipped; -1 when there is none.
    virtual int FindMenuCommand(std::string_view path) const = 0;
    // Runs the command as if chosen from the menu.
    virtual void RunMenuCommand(int command) = 0;
    virtual void OpenSessionFile(const std::string& path) = 0;
};
