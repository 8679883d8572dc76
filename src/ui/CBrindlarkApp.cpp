#include "ui/CBrindlarkApp.h"

#include "pages/CQtPageOutput.h"
#include "platform/IUserPrompt.h"
#include "platform/UserFolder.h"
#include "session/CommandLineTarget.h"
#include "session/CCapture.h"
#include "settings/CTemplateStore.h"
#include "settings/UserMessage.h"
#include "ui/CChildFrame.h"
#include "ui/CMainFrame.h"
#include "ui/CNewConnectionDialog.h"
#include "ui/CSettingsSheet.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include <new>

CBrindlarkApp::CBrindlarkApp(CUiDispatcher& ui, IUserPrompt& prompt, QSettings& profile,
                             CVT420Doc::TransportFactory makeTransport)
    : m_ui(ui), m_prompt(prompt), m_profile(profile), m_makeTransport(std::move(makeTransport)), m_pump(ui),
      m_frame(std::make_unique<CMainFrame>(prompt, *this, profile))
{
    if (profile.value(QStringLiteral("Window/maximized"), 0).toInt() != 0)
        m_frame->setWindowState(Qt::WindowMaximized);
}

CBrindlarkApp::~CBrindlarkApp() = default;

void CBrindlarkApp::Start(const std::vector<std::string>& arguments)
{
    if (!CarryOut(arguments))
        ShowMessage(m_prompt, kBadCommandLine);
    m_frame->show();
}

bool CBrindlarkApp::CarryOut(const std::vector<std::string>& arguments)
{
    const std::optional<CommandLineTarget> target = ParseCommandLine(
        arguments, [](const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); });
    if (!target)
        return false;
    m_openWithoutConnecting = m_openWithoutConnecting || target->openWithoutConnecting;
    if (target->kind == CommandLineTarget::Kind::SessionFile)
        OpenSessionFile(target->path, target->scriptFile);
    else if (target->kind == CommandLineTarget::Kind::Host)
        OpenHost({target->host, target->port, target->hostType, target->user}, target->scriptFile);
    return true;
}

CBrindlarkApp::NewSession CBrindlarkApp::MakeSession()
{
    NewSession session{std::make_unique<CVT420Doc>(m_ui, m_prompt, m_makeTransport), nullptr};
    session.capture = std::make_unique<CCapture>(session.doc->Settings());
    session.doc->SetCapture(session.capture.get());
    // Page jobs go to the chosen print queue through Qt print support.
    session.doc->Printer().SetPageOutputs(
        [](const PrintJob& job) { return std::make_unique<CQtPageOutput>(job, job.pdfPath); });
    return session;
}

// The window and view come first, so that the connection's first output has a view.
void CBrindlarkApp::OpenHost(const HostAddress& address, const std::string& scriptFile)
{
    NewSession session = MakeSession();
    CTemplateStore::ForUser().LoadNewSession(session.doc->Settings(), session.doc->KeyMap());
    CChildFrame* frame = m_frame->AddSession(std::move(session.doc), std::move(session.capture));
    CVT420Doc& doc = frame->Document();
    if (!doc.OpenHost(address)) {
        ShowMessage(m_prompt, CVT420Doc::kCannotOpen);
        frame->close();
        return;
    }
    if (!scriptFile.empty())
        doc.StartScript(scriptFile, true, false);
}

// The dialog works on the session's settings before the session has a window.
void CBrindlarkApp::NewConnection()
{
    NewSession session = MakeSession();
    const CTemplateStore templates = CTemplateStore::ForUser();
    templates.LoadNewSession(session.doc->Settings(), session.doc->KeyMap());
    CNewConnectionDialog dialog(
        session.doc->Settings(), session.doc->KeyMap(), m_profile, templates, m_prompt, m_frame.get(),
        [this](CSettings& settings, CKeyMap& keyMap) {
            std::optional<int> noPrintState;
            return ShowSettingsSheet(settings, keyMap, false, noPrintState);
        });
    if (dialog.exec() != QDialog::Accepted)
        return;
    CChildFrame* frame = m_frame->AddSession(std::move(session.doc), std::move(session.capture));
    if (!frame->Document().NewConnection()) {
        ShowMessage(m_prompt, CVT420Doc::kCannotOpen);
        frame->close();
    }
}

void CBrindlarkApp::OpenSessionFile(const std::string& path, const std::string& scriptFile)
{
    NewSession session = MakeSession();
    if (const std::string_view failure = session.doc->OpenFile(path, !m_openWithoutConnecting); !failure.empty()) {
        ShowMessage(m_prompt, failure);
        return;
    }
    CVT420Doc& doc = m_frame->AddSession(std::move(session.doc), std::move(session.capture))->Document();
    m_frame->ApplySessionWindow(doc.Settings());
    m_frame->AddRecentFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
    if (!scriptFile.empty())
        doc.StartScript(scriptFile, true, false);
}

void CBrindlarkApp::EditDefaultSettings()
{
    try {
        CTemplateStore::ForUser().EditDefault(
            [this](CSettings& settings, CKeyMap& keyMap) {
            std::optional<int> noPrintState;
            return ShowSettingsSheet(settings, keyMap, false, noPrintState);
        },
            m_prompt);
    } catch (const std::bad_alloc&) {
        ShowMessage(m_prompt, kSystemMemoryError);
    }
}

bool CBrindlarkApp::ShowSettingsSheet(CSettings& settings, CKeyMap& keyMap, bool session,
                                      std::optional<int>& printState)
{
    const CTemplateStore templates = CTemplateStore::ForUser();
    SettingsWork work{settings, keyMap, session, m_prompt, templates, printState};
    CSettingsSheet sheet(work, m_frame.get());
    if (sheet.exec() != QDialog::Accepted)
        return false;
    printState = work.printState;
    return true;
}

std::string CBrindlarkApp::HelpAddress()
{
    return "file://" + UserFolder() + "/" + kHelpFile;
}

void CBrindlarkApp::ShowHelp()
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(HelpAddress())));
}

void CBrindlarkApp::ShowWebHelp()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebHelp)));
}

void CBrindlarkApp::ShowAbout()
{
    QMessageBox::about(m_frame.get(), QString::fromLatin1(kAboutTitle),
                       QStringLiteral("<p><b>%1</b></p><p>A terminal emulator for Linux.</p>").arg(kVersionLine));
}
