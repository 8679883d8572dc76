#pragma once
// A session: its settings and key map, its terminal, its connection and, while one runs, its
// file transfer, and the views that show it. The document is the terminal's host (replies go
// to the connection, notifications to the views) and the connection's site.
//
// Threads: the document lives on the UI thread, which creates, reconnects, disconnects and
// destroys it. The terminal (with its screen buffer) and the settings are the session's
// shared state, owned by one lock, StateLock(): the connection's I/O thread holds it while it
// delivers a block to the terminal (and while its protocol reads or follows the settings);
// the UI thread holds it whenever it reads or changes that state while the connection runs:
// views while they copy a frame or answer a question, the settings sheet's copy, applied
// settings, a script's property, screen text or setting. Nobody holding it waits for another
// thread or runs a dialog (CStateLock enforces this), and it is never held for more than one
// block's work: a view paints from its copy with the lock released. Other threads reach the
// UI thread through the dispatcher: the notifications of received blocks, and anything the
// terminal asks of the views while the I/O thread holds the lock, are merged and posted, so
// the views are always called on the UI thread and the I/O thread never waits for them
// (at most one post per kNoticeInterval: what comes sooner waits for the interval's end);
// connection-state changes are posted too. Destroying the document ends its scripts (serving their calls until each has
// ended), cancels an unfinished transfer, stops the connection (serving the I/O thread's
// calls until it has ended), then deletes transfer, connection and terminal, and drops its
// posted notifications. The class is final because the I/O thread
// calls into it until its destructor has stopped the connection: no derived part could go
// first. Other kinds of connection come in through the transport factory.

#include "session/CommandLineTarget.h"
#include "session/IDocView.h"
#include "settings/CKeyMap.h"
#include "platform/CStateLock.h"
#include "print/CPrinterChannel.h"
#include "settings/CSettings.h"
#include "terminal/CVT420Terminal.h"
#include "terminal/ITerminalHost.h"
#include "transport/CTransport.h"
#include "transport/ITransportSite.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CCapture;
class CFileTransfer;
class ITransferWatcher;
class CScriptList;
class CUiDispatcher;
class IMainWindow;
class IScriptRunner;
class IUserPrompt;

class CVT420Doc final : public ITerminalHost, public ITransportSite {
public:
    // Builds the connection for a "HostType" value; null when there is none.
    using TransportFactory =
        std::function<std::unique_ptr<CTransport>(int hostType, ITransportSite& site)>;
    static std::unique_ptr<CTransport> BuiltInTransport(int hostType, ITransportSite& site);

    static constexpr const char* kProgramTitle = "Secure Brindlark 4.1";
    static constexpr const char* kAskAbortConnecting =
        "This session is trying to connect to remote host.\nAre you sure to abort it?";
    static constexpr const char* kAskDisconnect =
        "This session is still connected with remote host.\nAre you sure to disconnect?";
    static constexpr const char* kAskSaveChanges =
        "The terminal settings have been modified. Do you want to save the changes?";
    static constexpr const char* kCannotSave = "Cannot save the session file.";
    static constexpr const char* kSessionFilter = "Brindlark Files (*.ZRN)|*.ZRN|All Files (*.*) |*.*|";
    static constexpr const char* kCannotOpen = "Failed to open document.";
    static constexpr const char* kScriptFilter = "BrindlarkScript Files (*.bts)|*.bts|All Files (*.*) |*.*|";

    CVT420Doc(CUiDispatcher& ui, IUserPrompt& prompt, TransportFactory makeTransport = BuiltInTransport);
    ~CVT420Doc() override;
    CVT420Doc(const CVT420Doc&) = delete;
    CVT420Doc& operator=(const CVT420Doc&) = delete;

    // The shared state: read or change it with StateLock() held while the connection runs.
    CSettings& Settings() override { return m_settings; }
    CStateLock& StateLock() override { return m_state; }
    // A copy of the settings, for the settings sheet.
    void CopySettingsTo(CSettings& copy);
    // Empties the history and tells the views.
    void ClearHistory();
    CKeyMap& KeyMap() { return m_keyMap; }
    IUserPrompt& Prompt() override { return m_prompt; }
    CVT420Terminal& Terminal() { return *m_terminal; }
    // The connection; none before Create.
    CTransport* Transport() { return m_transport.get(); }
    // The connection's state; Idle without a connection.
    TransportState ConnectionState() const;

    // Builds the connection that "HostType" names and starts the session: the terminal is
    // reset (starting the log-in script when `connect` and "LoginScript" are set) and, with
    // `connect`, the connection is started. Fails, building nothing, for "HostType" 4
    // ("Debug") and for types that have no connection.
    bool Create(bool connect);
    // A connection made from the connection dialog: Create(true), titled
    // "New Connection to <name>".
    bool NewConnection();
    // A connection to the host named on the command line: its "HostType" (Telnet or SSH2,
    // with that type's defaults), host name, port and, for SSH, user name ("SshUser"; none
    // keeps the template's); the connection started without the log-in script, titled
    // "New Connection to <name>".
    bool OpenHost(const HostAddress& address);
    // Opens the session file at `path`: its settings and key map replace the session's, the
    // connection is created (and started with `connect`) and the document takes the file's
    // title. Returns the message that says why it failed, or an empty text.
    std::string_view OpenFile(const std::string& path, bool connect);
    // The title the framework gives the document (the session file's title), shown as
    // "<title> : Connection to <name>" once there is a connection.
    void SetTitle(std::string_view fileTitle);
    const std::string& Title() const { return m_title; }
    // "<Title setting, or the connection's name> - Secure Brindlark 4.1".
    std::string FrameTitle() const;
    // Where Save writes the session; empty until it was saved.
    const std::string& Path() const { return m_path; }

    // A new connection after the previous one has ended (or one that was never started).
    bool CanReconnect() const;
    bool Reconnect();
    // Ends the connection. With `ask`, a running connection is ended only when the user
    // confirms, and modified settings are saved if the user wants; false when the user
    // refused.
    bool Disconnect(bool ask);
    // Writes settings and key map to Path(), asking for a file when there is none.
    bool Save();
    // Asks for a file, writes the session there and takes the file's name and title.
    bool SaveAs();

    // What the user types, through the connection's Send.
    bool Send(std::string_view bytes);

    // The settings dialog's OK: applies the edited copy with change notification and acts on
    // the changes.
    void ApplySettingsFrom(const CSettings& edited);
    // The same with the edited key map, which replaces the session's (UI thread: only the
    // UI thread reads the key map); a changed key map marks the session modified.
    void ApplySettingsFrom(const CSettings& edited, const CKeyMap& keyMap);
    // Acts once on the changes made with notification since the last call: the terminal and
    // the views redo what the change flags ask, the connection is told of changes of its
    // settings, the title is rebuilt.
    void ActOnSettingsChanges();
    bool IsModified() const { return m_settings.Modified(); }

    // Views, the script runner, the macro recorder and the monitor are owned elsewhere and
    // outlive their registration; UI thread only. Without a script runner of its own the
    // session runs its scripts in Scripts().
    void AddView(IDocView& view);
    void RemoveView(IDocView& view);
    void SetScriptRunner(IScriptRunner* runner) { m_scriptRunner = runner; }
    // The session's scripts, from every source; ended when the session ends, before its
    // connection: each blocking call of a script returns, and its thread is joined.
    CScriptList& Scripts() { return *m_scripts; }
    // The run-script command: the user chooses a script file, which runs.
    bool RunScriptCommand();
    // The main window that shows the session, for its scripts' menu commands and session
    // files; none in the command-line front end. Outlives the session; UI thread only.
    void SetMainWindow(IMainWindow* window) { m_mainWindow = window; }
    IMainWindow* MainWindow() const { return m_mainWindow; }
    // Clears the page and homes the cursor as the host would: while the connection runs,
    // through its local input, since its I/O thread owns the terminal then.
    void ClearDisplay();
    void SetRecorder(IMacroRecorder* recorder) { m_recorder = recorder; }
    // Is told, besides the session, what the terminal sends to the host and asks of the rest
    // of the program (not the view notifications): the command-line front end's record.
    // Called on the thread the terminal runs on.
    void SetMonitor(ITerminalHost* monitor) { m_monitor = monitor; }
    // Where the session captures its text and, in the debug form, the Telnet option trace;
    // null for none. Owned elsewhere; set while the connection is not running. A failed
    // write of its file is shown to the user as a message.
    void SetCapture(CCapture* capture);
    CCapture* Capture() const { return m_capture.load(); }
    // The running file transfer, owned by the session until it has handed back its bytes
    // after its end, or until the connection or the session ends. UI thread.
    void SetTransfer(std::unique_ptr<ITransfer> transfer);
    bool HasTransfer() const { return m_transfer != nullptr; }

    // ZModem transfers, UI thread. Each is refused (false) while the session has a transfer or
    // its connection is not up. Receive: into the folder SetReceiveFolder named, else the one
    // "RecvDir" names. Send: the files in one batch, after the "ZModemInit" bytes; a file that
    // cannot be opened refuses the whole send, with kCannotSend and the reason in `error`.
    static constexpr const char* kCannotSend = "Cannot open file for sending.";
    bool ReceiveFiles();
    bool SendFiles(const std::vector<std::string>& paths, std::string& error);
    // The "Abort Transfer" button: the transfer sends the abort string and ends soon.
    void CancelTransfer();
    // Told what each transfer does (on the transfer's thread); owned elsewhere, outlives the
    // session's transfers; set while no transfer runs. Null for none.
    void SetTransferWatcher(ITransferWatcher* watcher) { m_transferWatcher = watcher; }
    // Overrides "RecvDir" (the command line's receive folder); empty: "RecvDir" again.
    void SetReceiveFolder(std::string folder) { m_receiveFolder = std::move(folder); }
    std::string ReceiveFolder();

    // Printing. The page printing commands (UI thread): global lines first..last (history,
    // then screen), clamped, as one page document, into `pdfPath` when it is not empty. The
    // channel, for its page output and waits.
    void PrintLines(int first, int last, const std::string& pdfPath = {});
    // Printing Mode (UI thread): auto print stops when it runs, else starts; nothing happens
    // while the printer controller runs.
    void TogglePrintingMode();
    // The print state (CVT420Terminal::PrintState) the settings sheet shows and sets (UI thread).
    int PrintMode();
    void SetPrintState(int state);
    // The print state (CVT420Terminal::PrintState) when the state lock is free at once, so that
    // the menus never wait for a flooded session; nothing otherwise.
    std::optional<int> TryPrintMode();
    // Print Page: the screen's lines.
    void PrintPage();
    int TotalLines();
    CPrinterChannel& Printer() { return *m_printer; }

    // ITerminalHost
    void SendToHost(std::string_view bytes) override;
    void HistoryChanged() override;
    void RepaintRows(int first, int last) override;
    void UpdateCursor() override;
    void RepaintAll() override;
    void SettingsChanged(uint32_t changeFlags) override;
    void ScreenSizeChanged(int columns, int lines) override;
    void WarningBell() override;
    void RequestZModemReceive() override;
    void PrintScreenLines(int first, int last) override;
    void PrintCursorLine(int row) override;
    void SetAutoPrint(bool on) override;
    void SetPrinterController(bool on) override;
    void PrinterByte(uint8_t b) override;
    void StartScript(std::string_view text, bool isFile, bool startedByHost) override;

    // ITransportSite
    void TakeHostOutput(const uint8_t* bytes, size_t n) override;
    std::chrono::milliseconds InputPaused() override;
    ITransfer* Transfer() override { return m_transferInUse.load(); }
    IMacroRecorder* Recorder() override { return m_recorder.load(); }
    CUiDispatcher& Ui() override { return m_ui; }
    void ShowMessage(std::string_view text) override;
    void ConnectionEnded() override;
    void CaptureTelnetOption(int verb, int option) override;

private:
    // The session's settings; records what every change made with notification asks for.
    class CDocSettings : public CSettings {
    public:
        bool AcceptChange(int number, int element) override;
        uint32_t TakeChanges() { return std::exchange(m_changes, 0u); }
        bool Modified() const { return m_modified; }
        void ClearModified() { m_modified = false; }
        void MarkModified() { m_modified = true; }

    private:
        uint32_t m_changes = 0;
        bool m_modified = false;
    };

    std::string ConnectionName() const;
    // A page document's job, from the settings (state held).
    PrintJob PagesJob() const { return PrintJob::Pages(m_settings, kProgramTitle); }
    void PrintGlobalLines(int first, int last, const std::string& pdfPath = {});
    // Shows `message` on the UI thread without waiting for it (from any thread).
    void PostMessage(std::string message);
    void TitleNewConnection();
    bool SaveTo(const std::string& path);
    bool ConfirmDisconnect();
    void DestroyTransport();
    bool InstallFileTransfer(std::unique_ptr<CFileTransfer> transfer);
    // Removes a transfer that has ended and handed back its bytes (or whose connection has
    // ended); posted whenever that may have become so.
    void ReleaseEndedTransfer();
    void PostReleaseEndedTransfer();
    void RemoveTransfer();
    void PostConnectionState(TransportState state);
    template <typename Notify> void NotifyViews(Notify notify);
    // What the views are still to be told about received blocks.
    struct BlockNotice {
        uint32_t changes = 0;   // change flags the views are to act on first
        bool history = false;
        int first = -1;
        int last = -1;
        bool cursor = false;
        bool bell = false;

        bool Empty() const { return changes == 0 && !history && first < 0 && !cursor && !bell; }
        void Merge(const BlockNotice& later);
    };
    // How often a flooded session's views are told of what it received, at most.
    static constexpr std::chrono::milliseconds kNoticeInterval{10};
    enum class Pace { Now, Paced };
    template <typename Change> void QueueBlockNotice(Change change);
    // Adds `notice` to what the views are still to be told and posts its delivery unless one
    // is posted; when Paced, not sooner than kNoticeInterval after the last post (the notice
    // then waits for the next block or for InputPaused).
    void PublishNotice(const BlockNotice& notice, Pace pace);
    // Posts what waits (paced or not); returns how long until a paced post may be made,
    // kWaitForever when nothing waits.
    std::chrono::milliseconds PostWaitingNotice(Pace pace);
    // m_noticeMutex held: whether to post now; else, how long until a paced post may be made.
    bool StartNoticePost(Pace pace, std::chrono::milliseconds& wait);
    void PostNoticeDelivery();
    void DeliverQueuedBlockNotice();
    void DeliverBlockNotice(const BlockNotice& notice);
    template <typename Tell> void TellMonitor(Tell tell);

    mutable CStateLock m_state;
    CUiDispatcher& m_ui;
    IUserPrompt& m_prompt;
    const TransportFactory m_makeTransport;
    std::vector<IDocView*> m_views;
    std::mutex m_noticeMutex;   // guards m_notice, m_noticePosted, m_noticeWaits, m_lastNoticePost
    BlockNotice m_notice;
    bool m_noticePosted = false;
    bool m_noticeWaits = false;   // m_notice holds news that no posted delivery will take
    std::chrono::steady_clock::time_point m_lastNoticePost;
    // What the terminal asks the views for while TakeHostOutput runs, published once per
    // block; under the state lock, as every call into the terminal.
    BlockNotice m_collected;
    bool m_collecting = false;
    std::string m_title;
    std::string m_path;
    std::atomic<IScriptRunner*> m_scriptRunner{nullptr};
    std::atomic<IMacroRecorder*> m_recorder{nullptr};
    std::atomic<ITerminalHost*> m_monitor{nullptr};
    std::atomic<CCapture*> m_capture{nullptr};
    CDocSettings m_settings;
    CKeyMap m_keyMap;
    // The printer controller's job: started, fed and stopped under the state lock (by the
    // terminal on the I/O thread); its worker ends before the document's posted calls are
    // dropped, since its failure reports post to the UI thread.
    std::unique_ptr<CPrinterChannel> m_printer;
    std::unique_ptr<CVT420Terminal> m_terminal;
    std::unique_ptr<CTransport> m_transport;
    std::unique_ptr<ITransfer> m_transfer;
    std::atomic<ITransfer*> m_transferInUse{nullptr};   // m_transfer, read by the I/O thread
    ITransferWatcher* m_transferWatcher = nullptr;
    std::string m_receiveFolder;
    IMainWindow* m_mainWindow = nullptr;
    std::unique_ptr<CScriptList> m_scripts;
};
