#pragma once
// The application's commands as the main window calls them.

#include <optional>
#include <string>

class CKeyMap;
class CSettings;

class IShell {
public:
    virtual ~IShell() = default;

    // New...: a session from the default template, connected as the "New Connection" dialog
    // says; nothing when the dialog is cancelled.
    virtual void NewConnection() = 0;
    // Opens a session file in a new window; `scriptFile` is run afterwards unless empty.
    virtual void OpenSessionFile(const std::string& path, const std::string& scriptFile) = 0;
    // Settings... without a session: edits the default template.
    virtual void EditDefaultSettings() = 0;
    // The settings property sheet over working copies of a session's settings and key map
    // (`session`) or of the default template's; false when cancelled, and the copies are then
    // to be dropped. `printState` is the session's print state, which the sheet may change;
    // nothing for the default template.
    virtual bool ShowSettingsSheet(CSettings& settings, CKeyMap& keyMap, bool session,
                                   std::optional<int>& printState) = 0;
    virtual void ShowHelp() = 0;
    virtual void ShowWebHelp() = 0;
    virtual void ShowAbout() = 0;
};
