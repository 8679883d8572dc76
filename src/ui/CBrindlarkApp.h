#pragma once
// The application: the main window, the command line, the sessions it opens (a session file,
// or a Telnet or SSH connection to a host), the default settings, help and the About box.

#include "session/CVT420Doc.h"
#include "ui/CDispatcherPump.h"
#include "ui/IShell.h"

#include <memory>
#include <string>
#include <vector>

class CCapture;
class CMainFrame;
class CUiDispatcher;
class IUserPrompt;
class QSettings;

class CBrindlarkApp : public IShell {
public:
    static constexpr const char* kBadCommandLine =
        "Error while processing command line.\nPlease see help for command line infomation.";
    static constexpr const char* kSystemMemoryError = "System memory error.";
    static constexpr const char* kAboutTitle = "About Secure Brindlark";
    static constexpr const char* kVersionLine = "Secure Brindlark 4.1";
    static constexpr const char* kHelpFile = "index.htm";
    static constexpr const char* kWebHelp = "https://brindlark.example.org/help/";

    // `profile` is the user's profile; sessions get their connections from `makeTransport`.
    CBrindlarkApp(CUiDispatcher& ui, IUserPrompt& prompt, QSettings& profile,
                  CVT420Doc::TransportFactory makeTransport = CVT420Doc::BuiltInTransport);
    ~CBrindlarkApp() override;

    // Carries out the command line's arguments (a bad command line is reported) and shows
    // the main window, maximised when the profile says so.
    void Start(const std::vector<std::string>& arguments);
    // Opens what the command line's arguments name; false for a bad command line.
    bool CarryOut(const std::vector<std::string>& arguments);
    // A new session with the default template, connected to the host at `address`.
    void OpenHost(const HostAddress& address, const std::string& scriptFile);

    CMainFrame& MainFrame() { return *m_frame; }

    // IShell
    void NewConnection() override;
    void OpenSessionFile(const std::string& path, const std::string& scriptFile) override;
    void EditDefaultSettings() override;
    bool ShowSettingsSheet(CSettings& settings, CKeyMap& keyMap, bool session,
                           std::optional<int>& printState) override;
    void ShowHelp() override;
    void ShowWebHelp() override;
    void ShowAbout() override;

    // The address help opens: "file://" and the full path of "index.htm" in the program's folder.
    static std::string HelpAddress();

private:
    // A session before it has a window: the document, with its capture installed before
    // the connection can start.
    struct NewSession {
        std::unique_ptr<CVT420Doc> doc;
        std::unique_ptr<CCapture> capture;
    };
    NewSession MakeSession();

    CUiDispatcher& m_ui;
    IUserPrompt& m_prompt;
    QSettings& m_profile;
    const CVT420Doc::TransportFactory m_makeTransport;
    CDispatcherPump m_pump;
    std::unique_ptr<CMainFrame> m_frame;
    bool m_openWithoutConnecting = false;
};
