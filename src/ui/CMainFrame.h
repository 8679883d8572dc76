#pragma once
// The main window: the sessions' windows in an MDI area, the menu bar (one set of menus
// without a session, another with one), the tool bar, the status bar, the chat line and the
// button bar. It keeps the "Window" section of the profile and closes only when every
// session agreed to disconnect.

#include "ssh/SshProtocolVersion.h"
#include "ui/Commands.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string_view>

class CButtonBar;
class CCapture;
class CChatLine;
class CChildFrame;
class CSettings;
class CVT420Doc;
class CVT420View;
class IShell;
class IUserPrompt;
class QLabel;
class QMdiArea;
class QMenu;
class QSettings;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Secure Brindlark 4.1";
    static constexpr int kRecentFiles = 4;

    // Status bar panes after the message pane.
    enum StatusPane { PANE_POSITION, PANE_CAPS, PANE_NUM, PANE_PRINTING, PANE_COUNT };

    // Sized and with its bars shown as the profile's "Window" section says.
    CMainFrame(IUserPrompt& prompt, IShell& shell, QSettings& profile, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Shows a session (with the capture its document writes into) in a new window,
    // maximised when its "Maximize" setting is 1.
    CChildFrame* AddSession(std::unique_ptr<CVT420Doc> doc, std::unique_ptr<CCapture> capture);
    // A session's main-window settings: position, size, bars, maximised.
    void ApplySessionWindow(const CSettings& settings);
    void AddRecentFile(const QString& path);
    // The sessions, the active one first, then in the order they were last active.
    QList<CChildFrame*> Sessions() const;
    CChildFrame* ActiveSession() const;

    QAction* Action(Command command) const { return m_actions[static_cast<int>(command)]; }
    QMenu* ContextMenu() const { return m_contextMenu; }
    QToolBar* ToolBar() const { return m_toolBar; }
    CButtonBar* ButtonBar() const { return m_buttonBar; }
    CChatLine* ChatLine() const { return m_chatLine; }
    QLabel* Pane(StatusPane pane) const { return m_panes[pane]; }

    // Enables and checks the commands and fills the status panes for the active session;
    // also done a few times a second.
    void UpdateCommandUi();
    // A key map's menu command, "Window: Hold Screen".
    void RunMenuCommand(std::string_view path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Binding;
    static const Binding* BindingOf(Command command);

    void CreateActions();
    void CreateBars();
    void BuildMenuBar();
    void AddMenuItems(QMenu* menu, std::span<const MenuItem> items);
    void SessionsChanged();
    void UpdateTitle();
    void UpdateStatusPanes();
    void ShowTerminalPanes(const QString& position, bool printing);
    void SendChatLine(const QString& text);
    void PressButton(int button);
    void StoreWindowSettings(CSettings& settings) const;
    CVT420View* ActiveView() const;
    CVT420Doc* ActiveDoc() const;

    // Commands.
    void OnNew();
    void OnOpen();
    void OnClose();
    void OnSave();
    void OnSaveAs();
    void OnSaveAsTemplate();
    void OnSettings();
    void OnCapture();
    void OnRecordMacro();
    void OnExit();
    void OnFind();
    void OnClearDisplay();
    void OnHistory();
    void OnClearHistory();
    void OnPrint();
    void OnPrintPage();
    void OnPrintSelection();
    void OnPrintAll();
    void OnPrintToPdf();
    void OnPrintingMode();
    void OnPrintSetup();
    void OnRunScript();
    void OnArrangeIcons();
    void OnHoldScreen();
    void OnReconnect();
    void OnReceiveZModem();
    void OnSendZModem();
    template <SshProtocol protocol> void OnCreateKeys();
    void OnHelp();
    void OnWebHelp();
    void OnAbout();
    void OnCascade();
    void OnTile();
    void OnNext();
    template <void (CVT420View::*Operation)()> void OnView();
    template <int Step> void OnFontSize();
    template <auto Bar> void OnToggleBar();

    // Command states.
    bool HasSession() const;
    bool HasSelection() const;
    bool HasConnection() const;
    bool CanStartTransfer() const;
    bool CanReconnect() const;
    bool CanFindNext() const;
    bool IsCapturing() const;
    bool PrintStateIs(bool none, const std::function<bool(int)>& test, Command command,
                      bool (QAction::*shown)() const) const;
    bool CanPrintSetup() const;
    bool CanPrint() const;
    bool CanChangePrintingMode() const;
    bool IsAutoPrinting() const;
    bool IsRecording() const;
    bool HistoryOn() const;
    bool IsHeld() const;
    template <auto Bar> bool BarShown() const;

    IUserPrompt& m_prompt;
    IShell& m_shell;
    QSettings& m_profile;
    QMdiArea* m_mdi;
    std::array<QAction*, kCommandCount> m_actions{};
    QMenu* m_contextMenu = nullptr;
    QToolBar* m_toolBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    CButtonBar* m_buttonBar = nullptr;
    CChatLine* m_chatLine = nullptr;
    std::array<QLabel*, PANE_COUNT> m_panes{};
    QStringList m_recentFiles;
    QTimer m_idle;
    bool m_withSessionMenus = false;
    bool m_exitWithLastSession = false;
};
