#include "ui/CMainFrame.h"

#include "platform/AnsiCodePage.h"
#include "platform/IUserPrompt.h"
#include "session/CVT420Doc.h"
#include "terminal/Utf8.h"
#include "settings/ButtonBar.h"
#include "session/CCapture.h"
#include "session/CMacroRecorder.h"
#include "settings/CSettings.h"
#include "settings/CTemplateStore.h"
#include "ssh/CSshKeyStore.h"
#include "ui/CButtonBar.h"
#include "ui/CChatLine.h"
#include "ui/CChildFrame.h"
#include "ui/CFindDialog.h"
#include "ui/CKeyCreationDialog.h"
#include "ui/CMacroSaveDialog.h"
#include "ui/CVT420View.h"
#include "ui/CWindowProfile.h"
#include "ui/IShell.h"
#include "ui/PrintSetup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kIdleInterval = 250;
const QString kRecentSection = QStringLiteral("Recent File List/File%1");

// Tool bar icons from the icon theme; a button without an icon shows its text.
struct ToolIcon {
    Command command;
    const char* name;
};
constexpr ToolIcon kToolIcons[] = {
    {Command::New, "document-new"},          {Command::Reconnect, "view-refresh"},
    {Command::Open, "document-open"},        {Command::Save, "document-save"},
    {Command::Print, "document-print"},      {Command::Copy, "edit-copy"},
    {Command::Paste, "edit-paste"},          {Command::Find, "edit-find"},
    {Command::FindNext, "go-down"},          {Command::LargerFont, "zoom-in"},
    {Command::SmallerFont, "zoom-out"},      {Command::Settings, "preferences-system"},
    {Command::Capture, "document-save-as"},  {Command::RecordMacro, "media-record"},
    {Command::HelpContents, "help-browser"}, {Command::Exit, "application-exit"},
};

QIcon ToolIconOf(Command command)
{
    const auto* icon = std::find_if(std::begin(kToolIcons), std::end(kToolIcons),
                                    [command](const ToolIcon& i) { return i.command == command; });
    if (icon == std::end(kToolIcons))
        return {};
    const QString name = QString::fromLatin1(icon->name);
    return QIcon::fromTheme(name + QStringLiteral("-symbolic"), QIcon::fromTheme(name));
}

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What the buttons of the button bar drive: the active session.
class SessionButtonTarget : public IButtonTarget {
public:
    explicit SessionButtonTarget(CVT420Doc& doc) : m_doc(doc) {}
    void SendBytes(std::string_view bytes) override { m_doc.Send(bytes); }
    void RunScript(std::string_view text, bool isFile) override { m_doc.StartScript(text, isFile, false); }

private:
    CVT420Doc& m_doc;
};

} // namespace

struct CMainFrame::Binding {
    Command command;
    void (CMainFrame::*run)();             // nullptr: not part of the program yet, shown disabled
    bool (CMainFrame::*enabled)() const;   // nullptr: always enabled
    bool (CMainFrame::*checked)() const;   // nullptr: never checked
};

const CMainFrame::Binding* CMainFrame::BindingOf(Command command)
{
    using M = CMainFrame;
    using C = Command;
    static constexpr Binding kBindings[] = {
        {C::New, &M::OnNew, nullptr, nullptr},
        {C::Open, &M::OnOpen, nullptr, nullptr},
        {C::Close, &M::OnClose, &M::HasSession, nullptr},
        {C::Save, &M::OnSave, &M::HasSession, nullptr},
        {C::SaveAs, &M::OnSaveAs, &M::HasSession, nullptr},
        {C::SaveAsTemplate, &M::OnSaveAsTemplate, &M::HasSession, nullptr},
        {C::Settings, &M::OnSettings, nullptr, nullptr},
        {C::PrintSetup, &M::OnPrintSetup, &M::CanPrintSetup, nullptr},
        {C::RunScript, &M::OnRunScript, &M::HasSession, nullptr},
        {C::Capture, &M::OnCapture, &M::HasSession, &M::IsCapturing},
        {C::Exit, &M::OnExit, nullptr, nullptr},
        {C::Copy, &M::OnView<&CVT420View::Copy>, &M::HasSelection, nullptr},
        {C::Paste, &M::OnView<&CVT420View::Paste>, &M::HasSession, nullptr},
        {C::SelectAll, &M::OnView<&CVT420View::SelectAll>, &M::HasSession, nullptr},
        {C::Find, &M::OnFind, &M::HasSession, nullptr},
        {C::FindNext, &M::OnView<&CVT420View::FindNext>, &M::CanFindNext, nullptr},
        {C::RecordMacro, &M::OnRecordMacro, &M::HasSession, &M::IsRecording},
        {C::ToolBar, &M::OnToggleBar<&M::m_toolBar>, nullptr, &M::BarShown<&M::m_toolBar>},
        {C::StatusBar, &M::OnToggleBar<&M::m_statusBar>, nullptr, &M::BarShown<&M::m_statusBar>},
        {C::ChatLine, &M::OnToggleBar<&M::m_chatLine>, nullptr, &M::BarShown<&M::m_chatLine>},
        {C::ButtonPalette, &M::OnToggleBar<&M::m_buttonBar>, nullptr, &M::BarShown<&M::m_buttonBar>},
        {C::VtKeyboard, nullptr, nullptr, nullptr},
        {C::ClearDisplay, &M::OnClearDisplay, &M::HasSession, nullptr},
        {C::History, &M::OnHistory, &M::HasSession, &M::HistoryOn},
        {C::ClearHistory, &M::OnClearHistory, &M::HasSession, nullptr},
        {C::LargerFont, &M::OnFontSize<1>, &M::HasSession, nullptr},
        {C::SmallerFont, &M::OnFontSize<-1>, &M::HasSession, nullptr},
        {C::NewWindow, nullptr, nullptr, nullptr},
        {C::Cascade, &M::OnCascade, &M::HasSession, nullptr},
        {C::Tile, &M::OnTile, &M::HasSession, nullptr},
        {C::ArrangeIcons, &M::OnArrangeIcons, &M::HasSession, nullptr},
        {C::Next, &M::OnNext, &M::HasSession, nullptr},
        {C::HoldScreen, &M::OnHoldScreen, &M::HasConnection, &M::IsHeld},
        {C::PrintPage, &M::OnPrintPage, &M::HasSession, nullptr},
        {C::PrintSelection, &M::OnPrintSelection, &M::HasSelection, nullptr},
        {C::PrintAll, &M::OnPrintAll, &M::HasSession, nullptr},
        {C::PrintToPdf, &M::OnPrintToPdf, &M::HasSession, nullptr},
        {C::PrintingMode, &M::OnPrintingMode, &M::CanChangePrintingMode, &M::IsAutoPrinting},
        {C::Print, &M::OnPrint, &M::CanPrint, nullptr},
        {C::ReceiveZModem, &M::OnReceiveZModem, &M::CanStartTransfer, nullptr},
        {C::SendZModem, &M::OnSendZModem, &M::CanStartTransfer, nullptr},
        {C::KeyManager2, nullptr, nullptr, nullptr},
        {C::CreateKeys2, &M::OnCreateKeys<SshProtocol::V2>, nullptr, nullptr},
        {C::KeyManager1, nullptr, nullptr, nullptr},
        {C::CreateKeys1, &M::OnCreateKeys<SshProtocol::V1>, nullptr, nullptr},
        {C::HelpContents, &M::OnHelp, nullptr, nullptr},
        {C::HelpWeb, &M::OnWebHelp, nullptr, nullptr},
        {C::About, &M::OnAbout, nullptr, nullptr},
        {C::Reconnect, &M::OnReconnect, &M::CanReconnect, nullptr},
    };
    static_assert(std::size(kBindings) == kCommandCount);
    return std::find_if(std::begin(kBindings), std::end(kBindings),
                        [command](const Binding& b) { return b.command == command; });
}

CMainFrame::CMainFrame(IUserPrompt& prompt, IShell& shell, QSettings& profile, QWidget* parent)
    : QMainWindow(parent), m_prompt(prompt), m_shell(shell), m_profile(profile), m_mdi(new QMdiArea)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    setCentralWidget(m_mdi);
    CreateActions();
    CreateBars();
    m_contextMenu = new QMenu(this);
    AddMenuItems(m_contextMenu, ContextMenuLayout());
    connect(m_contextMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);

    const CWindowProfile values = CWindowProfile::Load(profile);
    resize(values.Size());
    menuBar()->setVisible(values.menu);
    m_toolBar->setVisible(values.toolBar);
    m_statusBar->setVisible(values.statusBar);
    m_buttonBar->setVisible(values.buttonBar);
    m_chatLine->setVisible(values.chatLine);
    for (int i = 1; i <= kRecentFiles; ++i)
        if (const QString path = profile.value(kRecentSection.arg(i)).toString(); !path.isEmpty())
            m_recentFiles << path;
    BuildMenuBar();

    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] {
        UpdateTitle();
        UpdateCommandUi();
    });
    // A maximised session window makes Qt retitle the main window; the title stays ours.
    connect(this, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateTitle);
    m_idle.setInterval(kIdleInterval);
    connect(&m_idle, &QTimer::timeout, this, &CMainFrame::UpdateCommandUi);
    m_idle.start();
    UpdateCommandUi();
}

// The sessions end before the bars and menus their views refer to.
CMainFrame::~CMainFrame()
{
    m_idle.stop();
    qDeleteAll(m_mdi->subWindowList());
}

void CMainFrame::CreateActions()
{
    for (int i = 0; i < kCommandCount; ++i) {
        const Command command = static_cast<Command>(i);
        const CommandInfo& info = InfoOf(command);
        auto* action = new QAction(Text(info.text), this);
        action->setIconText(Text(info.shortText));
        action->setToolTip(Text(info.shortText));
        action->setCheckable(info.checkable);
        action->setIcon(ToolIconOf(command));
        if (const Binding* binding = BindingOf(command); binding->run)
            connect(action, &QAction::triggered, this, [this, binding] { (this->*binding->run)(); });
        m_actions[i] = action;
    }
}

void CMainFrame::CreateBars()
{
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    for (const MenuItem& item : ToolBarLayout()) {
        if (item.kind == MenuItem::Kind::Separator)
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(Action(item.command));
    }

    m_statusBar = statusBar();
    m_statusBar->addWidget(new QLabel(QStringLiteral("Ready")), 1);
    static constexpr const char* kPaneTexts[PANE_COUNT] = {"132:24", "CAP", "NUM", "Printing"};
    for (int pane = 0; pane < PANE_COUNT; ++pane) {
        m_panes[pane] = new QLabel(QString::fromLatin1(kPaneTexts[pane]));
        m_panes[pane]->setFrameShape(QFrame::Panel);
        m_panes[pane]->setFrameShadow(QFrame::Sunken);
        m_panes[pane]->setAlignment(Qt::AlignCenter);
        m_panes[pane]->setMinimumWidth(m_panes[pane]->sizeHint().width());
        m_statusBar->addPermanentWidget(m_panes[pane]);
    }

    m_chatLine = new CChatLine(this);
    addToolBar(Qt::BottomToolBarArea, m_chatLine);
    connect(m_chatLine, &CChatLine::send, this, &CMainFrame::SendChatLine);
    m_buttonBar = new CButtonBar(this);
    addToolBarBreak(Qt::BottomToolBarArea);
    addToolBar(Qt::BottomToolBarArea, m_buttonBar);
    connect(m_buttonBar, &CButtonBar::buttonPressed, this, &CMainFrame::PressButton);
}

// The menus are rebuilt when the first session opens and when the last one closes; the old
// ones go once the event that caused the change is over.
void CMainFrame::BuildMenuBar()
{
    for (QMenu* menu : menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        menu->deleteLater();
    menuBar()->clear();
    for (const MenuSpec& spec : MenuBarLayout(m_withSessionMenus)) {
        QMenu* menu = menuBar()->addMenu(Text(spec.title));
        AddMenuItems(menu, spec.items);
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);
    }
}

// A menu item whose text differs from its command's is a stand-in that triggers the
// command's action and takes over its state whenever the menu opens.
void CMainFrame::AddMenuItems(QMenu* menu, std::span<const MenuItem> items)
{
    const bool shortTexts = menu == m_contextMenu;
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Separator) {
            menu->addSeparator();
        } else if (item.kind == MenuItem::Kind::RecentFiles) {
            for (qsizetype i = 0; i < m_recentFiles.size(); ++i) {
                const QString path = m_recentFiles[i];
                menu->addAction(QStringLiteral("%1 %2").arg(i + 1).arg(path), this,
                                [this, path] { m_shell.OpenSessionFile(path.toStdString(), {}); });
            }
        } else if (const QString text = Text(shortTexts ? InfoOf(item.command).shortText : item.Text());
                   text == Action(item.command)->text()) {
            menu->addAction(Action(item.command));
        } else {
            QAction* source = Action(item.command);
            QAction* standIn = menu->addAction(text, source, &QAction::trigger);
            connect(menu, &QMenu::aboutToShow, standIn, [standIn, source] {
                standIn->setEnabled(source->isEnabled());
                standIn->setCheckable(source->isCheckable());
                standIn->setChecked(source->isChecked());
            });
        }
    }
}

CChildFrame* CMainFrame::AddSession(std::unique_ptr<CVT420Doc> doc, std::unique_ptr<CCapture> capture)
{
    const bool maximize = doc->Settings().GetInt(Setting::Maximize) == 1;
    auto* frame = new CChildFrame(std::move(doc), std::move(capture), m_prompt);
    m_mdi->addSubWindow(frame);
    frame->View().SetContextMenu(m_contextMenu);
    frame->View().SetMenuCommandHandler([this](std::string_view path) { RunMenuCommand(path); });
    connect(frame, &CChildFrame::titleChanged, this, &CMainFrame::UpdateTitle);
    connect(frame, &CChildFrame::sessionClosed, this, [this](bool autoExit) { m_exitWithLastSession |= autoExit; });
    connect(frame, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &CMainFrame::SessionsChanged); });
    if (maximize) {
        frame->showMaximized();
    } else {
        frame->resize(frame->sizeHint());
        frame->show();
    }
    frame->View().setFocus();
    SessionsChanged();
    return frame;
}

void CMainFrame::SessionsChanged()
{
    const bool withSession = !m_mdi->subWindowList().isEmpty();
    if (!withSession && m_exitWithLastSession) {
        close();
        return;
    }
    if (withSession != m_withSessionMenus) {
        m_withSessionMenus = withSession;
        BuildMenuBar();
    }
    UpdateTitle();
    UpdateCommandUi();
}

// Position and size as the session stored them (when it did), its bars, maximised or not.
void CMainFrame::ApplySessionWindow(const CSettings& settings)
{
    const int width = settings.GetInt(Setting::Width);
    const int height = settings.GetInt(Setting::Height);
    if (width > 1 && height > 1) {
        move(settings.GetInt(Setting::XPos), settings.GetInt(Setting::YPos));
        resize(width - 1, height - 1);
    }
    m_toolBar->setVisible(settings.GetInt(Setting::ToolBar) != 0);
    m_statusBar->setVisible(settings.GetInt(Setting::StatusBar) != 0);
    m_buttonBar->setVisible(settings.GetInt(Setting::ButtonBar) != 0);
    m_chatLine->setVisible(settings.GetInt(Setting::ChatLine) != 0);
    setWindowState(settings.GetInt(Setting::Maximized) != 0 ? Qt::WindowMaximized : Qt::WindowNoState);
}

// Written just before a session file is saved: the normal position (right and bottom
// inclusive), maximised, and the bars shown.
void CMainFrame::StoreWindowSettings(CSettings& settings) const
{
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    settings.SetInt(Setting::XPos, normal.x());
    settings.SetInt(Setting::YPos, normal.y());
    settings.SetInt(Setting::Width, normal.width() + 1);
    settings.SetInt(Setting::Height, normal.height() + 1);
    settings.SetInt(Setting::Maximized, isMaximized() ? 1 : 0);
    settings.SetInt(Setting::ToolBar, BarShown<&CMainFrame::m_toolBar>() ? 1 : 0);
    settings.SetInt(Setting::StatusBar, BarShown<&CMainFrame::m_statusBar>() ? 1 : 0);
    settings.SetInt(Setting::ButtonBar, BarShown<&CMainFrame::m_buttonBar>() ? 1 : 0);
    settings.SetInt(Setting::ChatLine, BarShown<&CMainFrame::m_chatLine>() ? 1 : 0);
}

void CMainFrame::AddRecentFile(const QString& path)
{
    m_recentFiles.removeAll(path);
    m_recentFiles.prepend(path);
    while (m_recentFiles.size() > kRecentFiles)
        m_recentFiles.removeLast();
    for (int i = 1; i <= kRecentFiles; ++i) {
        if (i <= m_recentFiles.size())
            m_profile.setValue(kRecentSection.arg(i), m_recentFiles[i - 1]);
        else
            m_profile.remove(kRecentSection.arg(i));
    }
    BuildMenuBar();
}

QList<CChildFrame*> CMainFrame::Sessions() const
{
    QList<CChildFrame*> sessions;
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (auto* frame = qobject_cast<CChildFrame*>(*it))
            sessions << frame;
    return sessions;
}

CChildFrame* CMainFrame::ActiveSession() const
{
    return qobject_cast<CChildFrame*>(m_mdi->currentSubWindow());
}

CVT420View* CMainFrame::ActiveView() const
{
    CChildFrame* session = ActiveSession();
    return session ? &session->View() : nullptr;
}

CVT420Doc* CMainFrame::ActiveDoc() const
{
    CChildFrame* session = ActiveSession();
    return session ? &session->Document() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Command states

void CMainFrame::UpdateCommandUi()
{
    for (int i = 0; i < kCommandCount; ++i) {
        const Binding* binding = BindingOf(static_cast<Command>(i));
        m_actions[i]->setEnabled(binding->run && (!binding->enabled || (this->*binding->enabled)()));
        if (binding->checked)
            m_actions[i]->setChecked((this->*binding->checked)());
    }
    UpdateStatusPanes();
    std::array<QString, CButtonBar::kButtons> captions;
    if (CVT420Doc* doc = ActiveDoc())
        for (int i = 0; i < CButtonBar::kButtons; ++i)
            captions[i] = QString::fromStdString(doc->Settings().GetArrayString(Setting::ButtonCaption, i));
    m_buttonBar->SetCaptions(captions);
}

void CMainFrame::UpdateStatusPanes()
{
    CVT420View* view = ActiveView();
    m_panes[PANE_CAPS]->setEnabled(view && view->CapsLock());
    m_panes[PANE_NUM]->setEnabled(view && view->NumLock());
    CVT420Doc* doc = ActiveDoc();
    if (!doc) {
        ShowTerminalPanes(QString(), false);
        return;
    }
    // While the session's connection holds its state the panes keep what they show: the idle
    // timer comes back in a moment, and the UI thread never waits for a flooded session.
    const std::unique_lock lock(doc->StateLock(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    const CVT420Terminal& terminal = doc->Terminal();
    ShowTerminalPanes(QStringLiteral("%1:%2").arg(terminal.CursorColumn() + 1).arg(terminal.CursorRow() + 1),
                      terminal.PrintMode() == CVT420Terminal::PRINT_AUTO);
}

void CMainFrame::ShowTerminalPanes(const QString& position, bool printing)
{
    m_panes[PANE_POSITION]->setText(position);
    m_panes[PANE_PRINTING]->setText(printing ? QStringLiteral("Printing") : QString());
}

void CMainFrame::UpdateTitle()
{
    CVT420View* view = ActiveView();
    const QString title = view ? view->WindowTitle() : QString::fromUtf8(kTitle);
    if (windowTitle() != title)
        setWindowTitle(title);
}

bool CMainFrame::HasSession() const
{
    return ActiveSession() != nullptr;
}

bool CMainFrame::HasSelection() const
{
    const CVT420View* view = ActiveView();
    return view && !view->Selection().Empty();
}

bool CMainFrame::HasConnection() const
{
    CVT420Doc* doc = ActiveDoc();
    return doc && doc->Transport();
}

// The session refuses a transfer while its connection is not up.
bool CMainFrame::CanStartTransfer() const
{
    return HasConnection() && !ActiveDoc()->HasTransfer();
}

bool CMainFrame::CanReconnect() const
{
    CVT420Doc* doc = ActiveDoc();
    return doc && doc->ConnectionState() == TransportState::Closed;
}

bool CMainFrame::CanFindNext() const
{
    const CVT420View* view = ActiveView();
    return view && view->CanFindNext();
}

// Whether the active session's print state passes `test` (`none` without a session). The
// state is read without waiting; while its lock is busy, what `shown` reads of the command's
// action (enabled or checked) stays.
bool CMainFrame::PrintStateIs(bool none, const std::function<bool(int)>& test, Command command,
                              bool (QAction::*shown)() const) const
{
    CVT420Doc* doc = ActiveDoc();
    if (!doc)
        return none;
    const std::optional<int> mode = doc->TryPrintMode();
    return mode ? test(*mode) : (m_actions[static_cast<int>(command)]->*shown)();
}

namespace {
bool PrintsNothing(int mode)
{
    return mode == CVT420Terminal::PRINT_IDLE;
}
} // namespace

// Print Setup: not while the session prints.
bool CMainFrame::CanPrintSetup() const
{
    return PrintStateIs(true, PrintsNothing, Command::PrintSetup, &QAction::isEnabled);
}

// The tool bar's and the view's Print: not while the session prints.
bool CMainFrame::CanPrint() const
{
    return PrintStateIs(false, PrintsNothing, Command::Print, &QAction::isEnabled);
}

// Printing Mode: not while the printer controller runs.
bool CMainFrame::CanChangePrintingMode() const
{
    return PrintStateIs(false, [](int mode) { return mode != CVT420Terminal::PRINT_CONTROLLER; },
                        Command::PrintingMode, &QAction::isEnabled);
}

bool CMainFrame::IsAutoPrinting() const
{
    return PrintStateIs(false, [](int mode) { return mode == CVT420Terminal::PRINT_AUTO; }, Command::PrintingMode,
                        &QAction::isChecked);
}

bool CMainFrame::IsCapturing() const
{
    CChildFrame* session = ActiveSession();
    return session && session->Capture().Capturing();
}

bool CMainFrame::IsRecording() const
{
    CChildFrame* session = ActiveSession();
    return session && session->Recorder().Recording();
}

bool CMainFrame::HistoryOn() const
{
    CVT420Doc* doc = ActiveDoc();
    return doc && doc->Settings().GetInt(Setting::History) == 1;
}

bool CMainFrame::IsHeld() const
{
    CVT420Doc* doc = ActiveDoc();
    return doc && doc->Transport() && doc->Transport()->IsHeld();
}

template <auto Bar> bool CMainFrame::BarShown() const
{
    return (this->*Bar)->isVisibleTo(this);
}

// ---------------------------------------------------------------------------------------
// Commands

template <void (CVT420View::*Operation)()> void CMainFrame::OnView()
{
    if (CVT420View* view = ActiveView())
        (view->*Operation)();
}

template <int Step> void CMainFrame::OnFontSize()
{
    if (CVT420View* view = ActiveView())
        view->ChangeFontSize(Step);
}

template <auto Bar> void CMainFrame::OnToggleBar()
{
    (this->*Bar)->setVisible(!BarShown<Bar>());
}

void CMainFrame::RunMenuCommand(std::string_view path)
{
    const Command command = CommandAtPath(path);
    if (command == Command::Count)
        return;
    UpdateCommandUi();
    if (Action(command)->isEnabled())
        Action(command)->trigger();
}

void CMainFrame::OnNew()
{
    m_shell.NewConnection();
}

void CMainFrame::OnOpen()
{
    if (const std::optional<std::string> path =
            m_prompt.ChooseFile(FileChoice{"Open", CVT420Doc::kSessionFilter, "ZRN", false}))
        m_shell.OpenSessionFile(*path, {});
}

void CMainFrame::OnClose()
{
    if (CChildFrame* session = ActiveSession())
        session->close();
}

void CMainFrame::OnSave()
{
    CVT420Doc* doc = ActiveDoc();
    StoreWindowSettings(doc->Settings());
    if (doc->Save())
        AddRecentFile(QString::fromStdString(doc->Path()));
}

void CMainFrame::OnSaveAs()
{
    CVT420Doc* doc = ActiveDoc();
    StoreWindowSettings(doc->Settings());
    if (doc->SaveAs())
        AddRecentFile(QString::fromStdString(doc->Path()));
}

void CMainFrame::OnSaveAsTemplate()
{
    const CTemplateStore store = CTemplateStore::ForUser();
    QStringList names;
    for (const std::string& name : store.Names())
        names << QString::fromStdString(name);
    bool ok = false;
    const QString name = QInputDialog::getItem(this, QStringLiteral("Save As Template"), QStringLiteral("Template name:"),
                                               names, 0, true, &ok);
    if (!ok)
        return;
    CSettings settings;
    ActiveDoc()->CopySettingsTo(settings);
    store.SaveWithMessages(name.toStdString(), settings, ActiveDoc()->KeyMap(), m_prompt);
}

// With a session, its settings go through the property sheet; without one, the default
// template does.
void CMainFrame::OnSettings()
{
    CVT420Doc* doc = ActiveDoc();
    if (!doc) {
        m_shell.EditDefaultSettings();
        return;
    }
    CSettings edited;
    doc->CopySettingsTo(edited);
    CKeyMap keyMap = doc->KeyMap();
    const int printState = doc->PrintMode();
    std::optional<int> chosenPrintState = printState;
    if (!m_shell.ShowSettingsSheet(edited, keyMap, true, chosenPrintState))
        return;
    doc->ApplySettingsFrom(edited, keyMap);
    if (chosenPrintState && *chosenPrintState != printState)
        doc->SetPrintState(*chosenPrintState);
}

void CMainFrame::OnCapture()
{
    CCapture& capture = ActiveSession()->Capture();
    if (capture.Capturing())
        capture.Stop();
    else
        capture.Start(m_prompt);
}

// Starts recording, or stops and offers the macro's save dialog; what it saves on a button or
// a key reaches the session as settings changes do, and a button shows the button bar.
void CMainFrame::OnRecordMacro()
{
    CChildFrame* session = ActiveSession();
    CMacroRecorder& recorder = session->Recorder();
    if (!recorder.Recording()) {
        recorder.Start();
        return;
    }
    const std::optional<std::string> macro = recorder.Stop(m_prompt);
    if (!macro)
        return;
    CVT420Doc& doc = session->Document();
    CSettings edited;
    doc.CopySettingsTo(edited);
    CKeyMap keyMap = doc.KeyMap();
    CMacroSaveDialog dialog(*macro, edited, keyMap, m_prompt, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    doc.ApplySettingsFrom(edited, keyMap);
    if (dialog.ToButton()->isChecked())
        m_buttonBar->show();
    UpdateCommandUi();
}

void CMainFrame::OnReceiveZModem()
{
    ActiveDoc()->ReceiveFiles();
}

// The dialog takes several files; they go in one batch.
void CMainFrame::OnSendZModem()
{
    const QStringList chosen = QFileDialog::getOpenFileNames(this, "Send File", QString(), "All Files (*.*)");
    std::vector<std::string> paths;
    for (const QString& path : chosen)
        paths.push_back(path.toStdString());
    std::string error;
    if (!paths.empty() && !ActiveDoc()->SendFiles(paths, error) && !error.empty())
        m_prompt.Message(error, PromptButtons::Ok, PromptAnswer::Ok);
}

// A new pair in the protocol's store, of the type chosen (SSH2); the store reports where the
// public key went.
template <SshProtocol protocol> void CMainFrame::OnCreateKeys()
{
    CKeyCreationDialog dialog(QString(), m_prompt, this, protocol == SshProtocol::V2);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const KeyPairRequest request = dialog.Request();
    CSshKeyStore::Instance(protocol).CreateUserKeyPair(request.user, request.passphrase, request.seed, m_prompt,
                                                       CSshKeyStore::RequestedType(request));
}

void CMainFrame::OnExit()
{
    close();
}

void CMainFrame::OnFind()
{
    CVT420View* view = ActiveView();
    CFindDialog dialog(view->FindText(), view->FindDown(), view->FindMatchCase(), this);
    if (dialog.exec() == QDialog::Accepted)
        view->Find(dialog.Text(), dialog.Down(), dialog.MatchCase());
}

void CMainFrame::OnClearDisplay()
{
    ActiveDoc()->ClearDisplay();
}

void CMainFrame::OnRunScript()
{
    ActiveDoc()->RunScriptCommand();
}

void CMainFrame::OnHistory()
{
    CVT420Doc* doc = ActiveDoc();
    CSettings edited;
    doc->CopySettingsTo(edited);
    edited.SetInt(Setting::History, HistoryOn() ? 0 : 1);
    doc->ApplySettingsFrom(edited);
}

void CMainFrame::OnClearHistory()
{
    ActiveDoc()->ClearHistory();
}

void CMainFrame::OnPrintPage()
{
    ActiveDoc()->PrintPage();
}

// The selection when there is one, else the page.
void CMainFrame::OnPrint()
{
    if (HasSelection())
        OnPrintSelection();
    else
        OnPrintPage();
}

// The lines from the selection's first to its last.
void CMainFrame::OnPrintSelection()
{
    const CSelection& selection = ActiveView()->Selection();
    ActiveDoc()->PrintLines(std::min(selection.Start().line, selection.End().line),
                            std::max(selection.Start().line, selection.End().line));
}

void CMainFrame::OnPrintAll()
{
    CVT420Doc* doc = ActiveDoc();
    doc->PrintLines(0, doc->TotalLines() - 1);
}

// What Print All prints, as pages of a PDF file the user names.
void CMainFrame::OnPrintToPdf()
{
    const FileChoice choice{"Print to PDF", "PDF Files (*.pdf)|*.pdf|", "pdf", true};
    const std::optional<std::string> path = m_prompt.ChooseFile(choice);
    if (!path)
        return;
    CVT420Doc* doc = ActiveDoc();
    doc->PrintLines(0, doc->TotalLines() - 1, *path);
}

void CMainFrame::OnPrintingMode()
{
    ActiveDoc()->TogglePrintingMode();
}

// The print dialog in its setup form, on the stored choice; OK stores the new choice in the
// session, or without one in the default template that new sessions start from.
void CMainFrame::OnPrintSetup()
{
    if (CVT420Doc* doc = ActiveDoc()) {
        CSettings edited;
        doc->CopySettingsTo(edited);
        if (RunPrintSetup(edited, this))
            doc->ApplySettingsFrom(edited);
        return;
    }
    CTemplateStore::ForUser().EditDefault(
        [this](CSettings& settings, CKeyMap&) { return RunPrintSetup(settings, this); }, m_prompt);
}

void CMainFrame::OnCascade()
{
    m_mdi->cascadeSubWindows();
}

void CMainFrame::OnTile()
{
    m_mdi->tileSubWindows();
}

void CMainFrame::OnNext()
{
    m_mdi->activateNextSubWindow();
}

// Minimising again lines the icons up along the bottom of the area.
void CMainFrame::OnArrangeIcons()
{
    for (QMdiSubWindow* window : m_mdi->subWindowList())
        if (window->isMinimized())
            window->showMinimized();
}

void CMainFrame::OnHoldScreen()
{
    CTransport* transport = ActiveDoc()->Transport();
    transport->SetHold(!transport->IsHeld());
}

void CMainFrame::OnReconnect()
{
    ActiveDoc()->Reconnect();
}

void CMainFrame::OnHelp()
{
    m_shell.ShowHelp();
}

void CMainFrame::OnWebHelp()
{
    m_shell.ShowWebHelp();
}

void CMainFrame::OnAbout()
{
    m_shell.ShowAbout();
}

void CMainFrame::SendChatLine(const QString& text)
{
    CVT420Doc* doc = ActiveDoc();
    if (!doc)
        return;
    std::string bytes;
    {
        const std::lock_guard lock(doc->StateLock());
        if (doc->Terminal().Utf8()) {
            bytes = Utf16ToUtf8(text.toStdU16String());
        } else {
            for (const QChar c : text)
                bytes += ToAnsi(c.unicode());
        }
        bytes += doc->Settings().GetInt(Setting::NewLine) == 1 ? "\r\n" : "\r";
    }
    doc->Send(bytes);
}

void CMainFrame::PressButton(int button)
{
    if (CVT420Doc* doc = ActiveDoc()) {
        SessionButtonTarget target(*doc);
        ::PressButton(doc->Settings(), button, target);
    }
}

// The profile keeps the window's layout; then every session, the active one first, is asked
// to disconnect, and one refusal keeps the program running.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    CWindowProfile values = CWindowProfile::Load(m_profile);
    values.SetSize((isMaximized() ? normalGeometry() : geometry()).size());
    values.maximized = isMaximized();
    values.toolBar = BarShown<&CMainFrame::m_toolBar>();
    values.statusBar = BarShown<&CMainFrame::m_statusBar>();
    values.buttonBar = BarShown<&CMainFrame::m_buttonBar>();
    values.chatLine = BarShown<&CMainFrame::m_chatLine>();
    values.Save(m_profile);

    const QList<CChildFrame*> sessions = Sessions();
    for (CChildFrame* session : sessions) {
        if (!session->Document().Disconnect(true)) {
            event->ignore();
            return;
        }
    }
    for (CChildFrame* session : sessions)
        session->close();
    event->accept();
}
