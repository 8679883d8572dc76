#pragma once
// What the runtime objects of a session's scripts (`term`, `sys`) act on: the session's
// settings, terminal, key map, connection, capture, prompts and main window. The runtime
// calls every operation on the UI thread, and reads or changes the settings and the
// terminal with StateLock() held.

#include <cstdint>
#include <string>
#include <string_view>

class CKeyMap;
class CSettings;
class CStateLock;
class CUiDispatcher;
class CVT420Terminal;
class IUserPrompt;

class IScriptSession {
public:
    virtual ~IScriptSession() = default;

    // Any thread.
    virtual CUiDispatcher& Ui() = 0;

    virtual IUserPrompt& Prompt() = 0;
    // Changes made with notification (SetByName) are acted on by ActOnSettingsChanges.
    virtual CSettings& Settings() = 0;
    // The lock of the settings and the terminal, shared with the connection's I/O thread.
    virtual CStateLock& StateLock() = 0;
    virtual void ActOnSettingsChanges() = 0;
    virtual const CVT420Terminal& Terminal() = 0;
    virtual CKeyMap& KeyMap() = 0;
    // The page cleared and the cursor home, the views refreshed.
    virtual void ClearScreen() = 0;
    // Stops a running capture, then captures into `path` unless it is empty.
    virtual void Capture(const std::string& path) = 0;
    // The main window runs the menu command at the text path ("Window:Hold Screen") after
    // this call; false when its menu has no such command.
    virtual bool PostMenuCommand(std::string_view path) = 0;
    // The main window opens the session file after this call.
    virtual void PostLoadSession(const std::string& path) = 0;

    // The connection; nothing happens without one.
    virtual void Send(std::string_view bytes) = 0;
    virtual void SendLocal(std::string_view bytes) = 0;
    virtual void SendBreak() = 0;
    virtual void Disconnect() = 0;
};
