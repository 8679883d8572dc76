#include "session/CVT420Doc.h"

#include "platform/CUiDispatcher.h"
#include "platform/IUserPrompt.h"
#include "script/CScriptList.h"
#include "session/CDocScriptSession.h"
#include "script/IScriptRunner.h"
#include "settings/CSessionFile.h"
#include "ssh/CSsh2Transport.h"
#include "ssh/SshSessionDefaults.h"
#include "session/CCapture.h"
#include "session/CFileTransfer.h"
#include "session/PrintedLines.h"
#include "zmodem/CSendFile.h"
#include "transport/CEchoTransport.h"
#include "transport/CModemTransport.h"
#include "transport/CSerialTransport.h"
#include "transport/CTelnetTransport.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <utility>

namespace {

template <typename T> std::unique_ptr<CTransport> Make(ITransportSite& site)
{
    return std::make_unique<T>(site);
}

using MakeKind = std::unique_ptr<CTransport> (*)(ITransportSite&);

// The connections by "HostType"; a type that is not listed cannot be opened.
constexpr std::pair<int, MakeKind> kTransportKinds[] = {
    {HOST_TELNET, &Make<CTelnetTransport>},
    {HOST_SERIAL, &Make<CSerialTransport>},
    {HOST_ECHO, &Make<CEchoTransport>},
    {HOST_MODEM, &Make<CModemTransport>},
    {HOST_SSH2, &Make<CSsh2Transport>},
};

// The question Disconnect asks before ending a connection in the given state.
constexpr std::pair<TransportState, const char*> kDisconnectQuestions[] = {
    {TransportState::Connecting, CVT420Doc::kAskAbortConnecting},
    {TransportState::Connected, CVT420Doc::kAskDisconnect},
};

} // namespace

bool CVT420Doc::CDocSettings::AcceptChange(int number, int)
{
    m_changes |= ChangeFlagsOf(number);
    m_modified = true;
    return true;
}

CVT420Doc::CVT420Doc(CUiDispatcher& ui, IUserPrompt& prompt, TransportFactory makeTransport)
    : m_ui(ui), m_prompt(prompt), m_makeTransport(std::move(makeTransport)),
      m_printer(std::make_unique<CPrinterChannel>([this](const std::string& message) { PostMessage(message); })),
      m_terminal(std::make_unique<CVT420Terminal>(m_settings, *this)),
      m_scripts(std::make_unique<CScriptList>(std::make_shared<CDocScriptSession>(*this)))
{
    m_scriptRunner = m_scripts.get();
    m_terminal->AddReceiveTap(*m_scripts);
}

CVT420Doc::~CVT420Doc()
{
    m_scripts->EndAll();
    DestroyTransport();
    RemoveTransfer();
    m_terminal->RemoveReceiveTap(*m_scripts);
    m_printer.reset();
    m_ui.CancelPosted(this);
}

std::unique_ptr<CTransport> CVT420Doc::BuiltInTransport(int hostType, ITransportSite& site)
{
    const auto* kind = std::find_if(std::begin(kTransportKinds), std::end(kTransportKinds),
                                    [hostType](const auto& k) { return k.first == hostType; });
    return kind == std::end(kTransportKinds) ? nullptr : kind->second(site);
}

TransportState CVT420Doc::ConnectionState() const
{
    return m_transport ? m_transport->State() : TransportState::Idle;
}

std::string CVT420Doc::ConnectionName() const
{
    const std::lock_guard lock(m_state);
    return m_transport ? m_transport->GetName(m_settings) : std::string();
}

// ---------------------------------------------------------------------------------------
// Connection lifecycle

bool CVT420Doc::Create(bool connect)
{
    std::unique_ptr<CTransport> transport = m_makeTransport(m_settings.GetInt(Setting::HostType), *this);
    if (!transport)
        return false;
    DestroyTransport();
    m_transport = std::move(transport);
    {
        const std::lock_guard lock(m_state);
        m_terminal->Reset(connect);
    }
    if (connect)
        m_transport->Start();
    return true;
}

// An unfinished transfer is cancelled while the connection is still up; the transfer goes
// before the connection it writes to.
void CVT420Doc::DestroyTransport()
{
    if (!m_transport)
        return;
    if (m_transfer && !m_transfer->Finished())
        m_transfer->Cancel();
    m_transport->Stop();
    RemoveTransfer();
    m_transport.reset();
}

bool CVT420Doc::NewConnection()
{
    if (!Create(true))
        return false;
    TitleNewConnection();
    return true;
}

bool CVT420Doc::OpenHost(const HostAddress& address)
{
    {
        const std::lock_guard lock(m_state);
        m_settings.SetString(Setting::HostName, address.host);
        m_settings.SetInt(Setting::Port, address.port);
        m_settings.SetInt(Setting::HostType, address.hostType);
        ApplyConnectionDefaults(m_settings);
        if (address.hostType == HOST_SSH2 && !address.user.empty())
            m_settings.SetString(Setting::SshUser, address.user);
    }
    if (!Create(false))
        return false;
    TitleNewConnection();
    m_transport->Start();
    return true;
}

void CVT420Doc::TitleNewConnection()
{
    m_title = "New Connection to " + ConnectionName();
    NotifyViews([](IDocView& view) { view.TitleChanged(); });
}

std::string_view CVT420Doc::OpenFile(const std::string& path, bool connect)
{
    CSessionFile::LoadResult result;
    {
        const std::lock_guard lock(m_state);
        result = CSessionFile::Load(path, m_settings, m_keyMap);
    }
    if (result != CSessionFile::LoadResult::Loaded)
        return CSessionFile::FailureMessage(result);
    if (!Create(connect))
        return kCannotOpen;
    m_path = path;
    SetTitle(std::filesystem::path(path).stem().string());
    return {};
}

bool CVT420Doc::CanReconnect() const
{
    const TransportState state = ConnectionState();
    return m_transport && (state == TransportState::Closed || state == TransportState::Idle);
}

bool CVT420Doc::Reconnect()
{
    if (!CanReconnect() || !Create(true))
        return false;
    PostConnectionState(TransportState::Connecting);
    return true;
}

bool CVT420Doc::ConfirmDisconnect()
{
    const TransportState state = ConnectionState();
    const auto* question = std::find_if(std::begin(kDisconnectQuestions), std::end(kDisconnectQuestions),
                                        [state](const auto& q) { return q.first == state; });
    return question == std::end(kDisconnectQuestions) ||
           m_prompt.Message(question->second, PromptButtons::YesNo, PromptAnswer::No) == PromptAnswer::Yes;
}

bool CVT420Doc::Disconnect(bool ask)
{
    if (ask) {
        if (!ConfirmDisconnect())
            return false;
        if (IsModified() && m_prompt.Message(kAskSaveChanges, PromptButtons::YesNo, PromptAnswer::Yes) == PromptAnswer::Yes)
            Save();
    }
    m_settings.ClearModified();
    if (m_transport)
        m_transport->Stop();
    return true;
}

bool CVT420Doc::Save()
{
    return m_path.empty() ? SaveAs() : SaveTo(m_path);
}

bool CVT420Doc::SaveAs()
{
    const std::optional<std::string> path = m_prompt.ChooseFile(FileChoice{"Save As", kSessionFilter, "ZRN", true});
    if (!path || !SaveTo(*path))
        return false;
    SetTitle(std::filesystem::path(*path).stem().string());
    return true;
}

bool CVT420Doc::SaveTo(const std::string& path)
{
    bool saved;
    {
        const std::lock_guard lock(m_state);
        saved = static_cast<bool>(CSessionFile::Save(path, m_settings, m_keyMap));
    }
    if (!saved) {
        m_prompt.Message(kCannotSave, PromptButtons::Ok, PromptAnswer::Ok);
        return false;
    }
    m_path = path;
    m_settings.ClearModified();
    return true;
}

bool CVT420Doc::Send(std::string_view bytes)
{
    return m_transport && m_transport->Send(bytes);
}

bool CVT420Doc::RunScriptCommand()
{
    const std::optional<std::string> path = m_prompt.ChooseFile(FileChoice{"Run Script", kScriptFilter, "bts", false});
    if (!path)
        return false;
    StartScript(*path, true, false);
    return true;
}

// Clears the page and homes the cursor as the host would; while the connection runs the
// bytes go through its I/O thread, which owns the terminal then.
void CVT420Doc::ClearDisplay()
{
    static constexpr std::string_view kClear = "\x1b[H\x1b[2J";
    const auto* bytes = reinterpret_cast<const uint8_t*>(kClear.data());
    const TransportState state = ConnectionState();
    if (state == TransportState::Connecting || state == TransportState::Connected) {
        m_transport->InjectLocal(bytes, kClear.size());
        return;
    }
    const std::lock_guard lock(m_state);
    m_terminal->Receive(bytes, kClear.size());
}

void CVT420Doc::ClearHistory()
{
    {
        const std::lock_guard lock(m_state);
        m_terminal->Screen().ClearHistory();
    }
    HistoryChanged();
}

void CVT420Doc::CopySettingsTo(CSettings& copy)
{
    const std::lock_guard lock(m_state);
    copy.CopyFrom(m_settings);
}

void CVT420Doc::SetTransfer(std::unique_ptr<ITransfer> transfer)
{
    {
        const std::lock_guard lock(m_state);
        m_transferInUse = transfer.get();
    }
    std::swap(m_transfer, transfer);
}

// The I/O thread reads the transfer only with the state lock held, so once it is cleared
// under the lock nothing touches the old one; deleting it (joining its thread) comes after.
void CVT420Doc::RemoveTransfer()
{
    SetTransfer(nullptr);
}

std::string CVT420Doc::ReceiveFolder()
{
    if (!m_receiveFolder.empty())
        return m_receiveFolder;
    const std::lock_guard lock(m_state);
    return CReceiveFolder::PathFor(m_settings.GetString(Setting::RecvDir));
}

bool CVT420Doc::ReceiveFiles()
{
    if (m_transfer || ConnectionState() != TransportState::Connected)
        return false;
    return InstallFileTransfer(CFileTransfer::Receiving(*m_transport, ReceiveFolder(), m_transferWatcher,
                                                        [this] { PostReleaseEndedTransfer(); }));
}

bool CVT420Doc::SendFiles(const std::vector<std::string>& paths, std::string& error)
{
    if (m_transfer || ConnectionState() != TransportState::Connected || paths.empty())
        return false;
    std::vector<std::unique_ptr<IZModemSource>> files;
    for (const std::string& path : paths) {
        std::string reason;
        std::unique_ptr<CSendFile> file = CSendFile::Open(path, reason);
        if (!file) {
            error = std::string(kCannotSend) + "\n" + reason;
            return false;
        }
        files.push_back(std::move(file));
    }
    std::string init;
    {
        const std::lock_guard lock(m_state);
        init = m_settings.GetString(Setting::ZModemInit);
    }
    return InstallFileTransfer(CFileTransfer::Sending(*m_transport, std::move(files), std::move(init),
                                                      m_transferWatcher, [this] { PostReleaseEndedTransfer(); }));
}

// Received bytes are routed to the transfer before it sends its first frame.
bool CVT420Doc::InstallFileTransfer(std::unique_ptr<CFileTransfer> transfer)
{
    CFileTransfer& installed = *transfer;
    SetTransfer(std::move(transfer));
    installed.Start();
    return true;
}

void CVT420Doc::CancelTransfer()
{
    if (m_transfer && !m_transfer->Finished())
        m_transfer->Cancel();
}

void CVT420Doc::PostReleaseEndedTransfer()
{
    m_ui.Post(this, [this] { ReleaseEndedTransfer(); });
}

// A transfer whose connection has ended hands nothing back any more.
void CVT420Doc::ReleaseEndedTransfer()
{
    if (!m_transfer || !m_transfer->Finished())
        return;
    if (m_transfer->HandedBack() || ConnectionState() != TransportState::Connected)
        RemoveTransfer();
}

// ---------------------------------------------------------------------------------------
// Titles and settings

void CVT420Doc::SetTitle(std::string_view fileTitle)
{
    m_title = m_transport ? std::string(fileTitle) + " : Connection to " + ConnectionName() : std::string(fileTitle);
    NotifyViews([](IDocView& view) { view.TitleChanged(); });
}

std::string CVT420Doc::FrameTitle() const
{
    std::string title;
    {
        const std::lock_guard lock(m_state);
        title = m_settings.GetString(Setting::Title);
    }
    return (title.empty() ? ConnectionName() : title) + " - " + kProgramTitle;
}

void CVT420Doc::ApplySettingsFrom(const CSettings& edited)
{
    {
        const std::lock_guard lock(m_state);
        m_settings.ApplyFrom(edited);
    }
    ActOnSettingsChanges();
}

void CVT420Doc::ApplySettingsFrom(const CSettings& edited, const CKeyMap& keyMap)
{
    if (!(keyMap == m_keyMap)) {
        m_keyMap = keyMap;
        m_settings.MarkModified();
    }
    ApplySettingsFrom(edited);
}

// The terminal acts on the change with the state lock held; the connection, which may tell
// the user that it needs a restart or send the host the new size, and the views after it is
// released.
void CVT420Doc::ActOnSettingsChanges()
{
    uint32_t changes = 0;
    int32_t columns = 0;
    int32_t lines = 0;
    {
        const std::lock_guard lock(m_state);
        changes = m_settings.TakeChanges();
        if (changes == 0)
            return;
        m_terminal->ApplySettingsChanges(changes);
        columns = m_settings.GetInt(Setting::Columns);
        lines = m_settings.GetInt(Setting::Lines);
    }
    if ((changes & CHANGE_GEOMETRY) && m_transport)
        m_transport->ResizeTerminal(columns, lines);
    if ((changes & CHANGE_CONNECTION) && m_transport)
        m_transport->ApplySettings(m_settings);
    if (changes & CHANGE_TITLE)
        NotifyViews([](IDocView& view) { view.TitleChanged(); });
}

// ---------------------------------------------------------------------------------------
// Views

void CVT420Doc::AddView(IDocView& view)
{
    m_views.push_back(&view);
}

void CVT420Doc::RemoveView(IDocView& view)
{
    std::erase(m_views, &view);
}

// Calls `notify` for each view on the UI thread; a view may remove itself meanwhile.
template <typename Notify> void CVT420Doc::NotifyViews(Notify notify)
{
    m_ui.Call([this, &notify] {
        const std::vector<IDocView*> views = m_views;
        for (IDocView* view : views)
            notify(*view);
    });
}

void CVT420Doc::PostConnectionState(TransportState state)
{
    m_ui.Post(this, [this, state] { NotifyViews([state](IDocView& view) { view.ConnectionState(state); }); });
}

// ---------------------------------------------------------------------------------------
// ITerminalHost

template <typename Tell> void CVT420Doc::TellMonitor(Tell tell)
{
    if (ITerminalHost* monitor = m_monitor.load())
        tell(*monitor);
}

void CVT420Doc::SendToHost(std::string_view bytes)
{
    if (m_transport)
        m_transport->Send(bytes);
    TellMonitor([bytes](ITerminalHost& m) { m.SendToHost(bytes); });
}

// The notifications of received blocks and of what the terminal changed. From the I/O
// thread they are merged and delivered by one posted call, so that the connection keeps
// reading while the views paint and never waits for the UI thread with the state lock held;
// on the UI thread they are delivered at once.
void CVT420Doc::HistoryChanged()
{
    QueueBlockNotice([](BlockNotice& notice) { notice.history = true; });
}

void CVT420Doc::RepaintRows(int first, int last)
{
    QueueBlockNotice([first, last](BlockNotice& notice) {
        notice.first = notice.first < 0 ? first : std::min(notice.first, first);
        notice.last = std::max(notice.last, last);
    });
}

void CVT420Doc::UpdateCursor()
{
    QueueBlockNotice([](BlockNotice& notice) { notice.cursor = true; });
}

template <typename Change> void CVT420Doc::QueueBlockNotice(Change change)
{
    if (m_ui.OnUiThread()) {
        BlockNotice notice;
        change(notice);
        DeliverBlockNotice(notice);
        return;
    }
    if (m_collecting) {
        change(m_collected);
        return;
    }
    BlockNotice notice;
    change(notice);
    PublishNotice(notice, Pace::Now);
}

void CVT420Doc::BlockNotice::Merge(const BlockNotice& later)
{
    changes |= later.changes;
    history = history || later.history;
    if (later.first >= 0) {
        first = first < 0 ? later.first : std::min(first, later.first);
        last = std::max(last, later.last);
    }
    cursor = cursor || later.cursor;
    bell = bell || later.bell;
}

void CVT420Doc::PublishNotice(const BlockNotice& notice, Pace pace)
{
    bool post = false;
    {
        std::lock_guard lock(m_noticeMutex);
        m_notice.Merge(notice);
        std::chrono::milliseconds wait{};
        post = StartNoticePost(pace, wait);
    }
    if (post)
        PostNoticeDelivery();
}

std::chrono::milliseconds CVT420Doc::PostWaitingNotice(Pace pace)
{
    std::chrono::milliseconds wait = kWaitForever;
    bool post = false;
    {
        std::lock_guard lock(m_noticeMutex);
        post = m_noticeWaits && StartNoticePost(pace, wait);
    }
    if (post)
        PostNoticeDelivery();
    return wait;
}

void CVT420Doc::PostNoticeDelivery()
{
    m_ui.Post(this, [this] { DeliverQueuedBlockNotice(); });
}

bool CVT420Doc::StartNoticePost(Pace pace, std::chrono::milliseconds& wait)
{
    wait = kWaitForever;
    if (m_noticePosted)
        return false;
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - m_lastNoticePost;
    if (pace == Pace::Paced && since < kNoticeInterval) {
        m_noticeWaits = true;
        // Rounded up, so that the recall finds the interval over.
        wait = std::chrono::ceil<std::chrono::milliseconds>(kNoticeInterval - since);
        return false;
    }
    m_noticePosted = true;
    m_noticeWaits = false;
    m_lastNoticePost = now;
    return true;
}

// The connection waits for input (or at the closed hold gate): what waits is posted once its
// interval is over, so that a burst that ends soon after the last notice is not told at once.
std::chrono::milliseconds CVT420Doc::InputPaused()
{
    return PostWaitingNotice(Pace::Paced);
}

void CVT420Doc::DeliverQueuedBlockNotice()
{
    BlockNotice notice;
    {
        std::lock_guard lock(m_noticeMutex);
        notice = m_notice;
        m_notice = BlockNotice{};
        m_noticePosted = false;
        m_noticeWaits = false;
    }
    DeliverBlockNotice(notice);
}

// Changed settings first; then history changed means a full update, otherwise the changed
// rows; then the cursor.
void CVT420Doc::DeliverBlockNotice(const BlockNotice& notice)
{
    const std::vector<IDocView*> views = m_views;
    for (IDocView* view : views) {
        if (notice.changes != 0)
            view->SettingsChanged(notice.changes);
        if (notice.history)
            view->HistoryChanged();
        else if (notice.first >= 0)
            view->RepaintRows(notice.first, notice.last);
        if (notice.cursor)
            view->UpdateCursor();
    }
    if (notice.bell && !views.empty())
        views.front()->WarningBell();
}

void CVT420Doc::RepaintAll()
{
    SettingsChanged(CHANGE_REPAINT);
}

void CVT420Doc::SettingsChanged(uint32_t changeFlags)
{
    QueueBlockNotice([changeFlags](BlockNotice& notice) { notice.changes |= changeFlags; });
}

// The host switched the screen's size; its bytes are delivered on the I/O thread.
void CVT420Doc::ScreenSizeChanged(int columns, int lines)
{
    if (m_transport)
        m_transport->ResizeTerminal(columns, lines);
}

void CVT420Doc::WarningBell()
{
    QueueBlockNotice([](BlockNotice& notice) { notice.bell = true; });
    TellMonitor([](ITerminalHost& m) { m.WarningBell(); });
}

// The host has begun a send: the receive starts as if the user had asked for it.
void CVT420Doc::RequestZModemReceive()
{
    m_ui.Post(this, [this] { ReceiveFiles(); });
    TellMonitor([](ITerminalHost& m) { m.RequestZModemReceive(); });
}

// Printing: the printer controller's bytes go to the printer channel; the monitor hears of
// every request.

void CVT420Doc::PrintLines(int first, int last, const std::string& pdfPath)
{
    const std::lock_guard lock(m_state);
    PrintGlobalLines(first, last, pdfPath);
}

void CVT420Doc::TogglePrintingMode()
{
    const std::lock_guard lock(m_state);
    const int mode = m_terminal->PrintMode();
    if (mode != CVT420Terminal::PRINT_CONTROLLER)
        m_terminal->SetPrintState(mode == CVT420Terminal::PRINT_AUTO ? CVT420Terminal::PRINT_IDLE
                                                                     : CVT420Terminal::PRINT_AUTO);
}

int CVT420Doc::PrintMode()
{
    const std::lock_guard lock(m_state);
    return m_terminal->PrintMode();
}

void CVT420Doc::SetPrintState(int state)
{
    const std::lock_guard lock(m_state);
    m_terminal->SetPrintState(state);
}

std::optional<int> CVT420Doc::TryPrintMode()
{
    const std::unique_lock lock(m_state, std::try_to_lock);
    if (!lock.owns_lock())
        return std::nullopt;
    return m_terminal->PrintMode();
}

void CVT420Doc::PrintPage()
{
    const std::lock_guard lock(m_state);
    const CScreenBuffer& screen = m_terminal->Screen();
    PrintGlobalLines(screen.HistoryCount(), screen.HistoryCount() + screen.Lines() - 1);
}

int CVT420Doc::TotalLines()
{
    const std::lock_guard lock(m_state);
    return m_terminal->Screen().HistoryCount() + m_terminal->Screen().Lines();
}

void CVT420Doc::PrintGlobalLines(int first, int last, const std::string& pdfPath)
{
    PrintJob job = PagesJob();
    job.pdfPath = pdfPath;
    m_printer->PrintLines(job, PrintedLines(m_terminal->Screen(), m_settings.GetInt(Setting::Columns), first, last));
}

// Screen rows first..last: a negative first is row 0, last at most the page's last row.
void CVT420Doc::PrintScreenLines(int first, int last)
{
    const CScreenBuffer& screen = m_terminal->Screen();
    const int history = screen.HistoryCount();
    PrintGlobalLines(std::max(first, 0) + history, std::min(last, screen.Lines() - 1) + history);
    TellMonitor([first, last](ITerminalHost& m) { m.PrintScreenLines(first, last); });
}

// While auto print runs, the row goes to its document; otherwise it is a document of its own.
void CVT420Doc::PrintCursorLine(int row)
{
    const CScreenBuffer& screen = m_terminal->Screen();
    if (m_terminal->PrintMode() == CVT420Terminal::PRINT_AUTO)
        m_printer->AutoPrintLine(PrintedText(screen.ScreenRow(row), m_settings.GetInt(Setting::Columns)));
    else
        PrintGlobalLines(row + screen.HistoryCount(), row + screen.HistoryCount());
    TellMonitor([row](ITerminalHost& m) { m.PrintCursorLine(row); });
}

void CVT420Doc::SetAutoPrint(bool on)
{
    if (on)
        m_printer->StartAutoPrint(PagesJob());
    else
        m_printer->StopAutoPrint();
    TellMonitor([on](ITerminalHost& m) { m.SetAutoPrint(on); });
}

void CVT420Doc::SetPrinterController(bool on)
{
    if (on)
        m_printer->Start(PrintJob::FromSettings(m_settings, kProgramTitle));
    else
        m_printer->Stop();
    TellMonitor([on](ITerminalHost& m) { m.SetPrinterController(on); });
}

void CVT420Doc::PrinterByte(uint8_t b)
{
    m_printer->Put(b);
    TellMonitor([b](ITerminalHost& m) { m.PrinterByte(b); });
}

void CVT420Doc::StartScript(std::string_view text, bool isFile, bool startedByHost)
{
    if (IScriptRunner* runner = m_scriptRunner.load())
        runner->StartScript(text, isFile, startedByHost);
    TellMonitor([=](ITerminalHost& m) { m.StartScript(text, isFile, startedByHost); });
}

// ---------------------------------------------------------------------------------------
// ITransportSite

// The views hear of a block's changes once, paced: a flood posts a notice per interval, not
// per block, so that neither the UI thread nor the I/O thread pays a wake-up per block.
void CVT420Doc::TakeHostOutput(const uint8_t* bytes, size_t n)
{
    m_collecting = true;
    m_terminal->Receive(bytes, n);
    m_collecting = false;
    if (!m_collected.Empty())
        PublishNotice(std::exchange(m_collected, BlockNotice{}), Pace::Paced);
    m_printer->Deliver();
}

void CVT420Doc::PostMessage(std::string message)
{
    m_ui.Post(this, [this, message = std::move(message)] { m_prompt.Message(message, PromptButtons::Ok, PromptAnswer::Ok); });
}

void CVT420Doc::ShowMessage(std::string_view text)
{
    PostWaitingNotice(Pace::Now);   // the screen behind the message shows what came before it
    m_ui.Call([this, text] { m_prompt.Message(text, PromptButtons::Ok, PromptAnswer::Ok); });
}

void CVT420Doc::ConnectionEnded()
{
    PostWaitingNotice(Pace::Now);
    PostConnectionState(TransportState::Closed);
    PostReleaseEndedTransfer();
}

void CVT420Doc::CaptureTelnetOption(int verb, int option)
{
    if (CCapture* capture = m_capture.load())
        capture->CaptureTelnetOption(verb, option);
}

// A failed write of the capture file is told from the main loop: the writer may hold the
// state lock, under which no thread may wait for the UI.
void CVT420Doc::SetCapture(CCapture* capture)
{
    if (capture)
        capture->SetFailureNotice([this](const std::string& message) {
            m_ui.Post(this, [this, message] { m_prompt.Message(message, PromptButtons::Ok, PromptAnswer::Ok); });
        });
    m_capture = capture;
    m_terminal->SetCapture(capture);
}
