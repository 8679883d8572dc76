// The main window: both menu bars with every item (those of later parts disabled), the tool
// bar's order and separators, the status bar panes, the context menu, the profile's "Window"
// section, closing with sessions, "AutoExit", the title, the chat line, the button bar, menu
// commands by path, the default settings, creating keys, help and About.

#include "AppFixture.h"
#include "SentBytes.h"

#include "session/CVT420Doc.h"
#include "session/CCapture.h"
#include "ssh/CSshKeyStore.h"
#include "ssh/SshWire.h"
#include "ui/CSettingsSheet.h"
#include "ui/CVT420View.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <filesystem>

namespace {

// The menus as "Title: item, item, ..." with separators and recent files left out; a
// disabled item is marked with "~".
QStringList MenuTexts(CMainFrame& frame)
{
    frame.UpdateCommandUi();
    QStringList menus;
    for (QAction* menuAction : frame.menuBar()->actions()) {
        QMenu* menu = menuAction->menu();
        Q_EMIT menu->aboutToShow();
        QStringList items;
        for (QAction* item : menu->actions())
            if (!item->isSeparator())
                items << (item->isEnabled() ? QString() : QStringLiteral("~")) + item->text();
        menus << menu->title() + ": " + items.join(QStringLiteral(", "));
    }
    return menus;
}

// A session with a stub connection that is running.
CChildFrame* OpenSession(AppFixture& f, const std::function<void(CSettings&)>& configure = {})
{
    f.app->OpenSessionFile(f.WriteSession(QStringLiteral("session.ZRN"), configure), {});
    return f.Frame().ActiveSession();
}

// Runs `answer` on the next modal box that opens.
void OnNextModal(const std::function<void(QWidget*)>& answer)
{
    QTimer::singleShot(0, [answer] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        answer(QApplication::activeModalWidget());
    });
}

} // namespace

class MainFrame : public QObject {
    Q_OBJECT

private slots:
    void menusWithoutSession()
    {
        AppFixture f;
        QCOMPARE(MenuTexts(f.Frame()),
                 (QStringList{
                     "Connection: New..., Open..., Settings..., Print Setup..., Exit",
                     "View: Toolbar, Status Bar, Chat Line, Button Palette, ~VT Keyboard",
                     "Security: ~Key Manager (SSH2), Create Keys (SSH2), ~Key Manager (SSH1), Create Keys (SSH1)",
                     "Help: Content, Help on the Web, About",
                 }));
    }

    void menusWithSession()
    {
        AppFixture f;
        OpenSession(f);
        QCOMPARE(MenuTexts(f.Frame()),
                 (QStringList{
                     "Connection: New..., Open..., Close, Save, Save As..., Save As Template..., Settings..., "
                     "Run Script..., Capture to file..., session.ZRN, Exit",
                     "Edit: ~Copy, Paste, Select All, Find, ~Find Next, Record Macro",
                     "View: Toolbar, Status Bar, Chat Line, Button Palette, ~VT Keyboard, Clear Display, History, "
                     "Clear History, Larger Font, Smaller Font",
                     "Window: ~New Window, Cascade, Tile, Arrange Icons, Next, Hold Screen",
                     "Print: Print Page, ~Print Selection, Print All, Print to PDF..., Printing Mode, Print Setup",
                     "Transfer: Receive ZModem, Send ZModem",
                     "Security: ~Key Manager (SSH2), Create Keys (SSH2), ~Key Manager (SSH1), Create Keys (SSH1)",
                     "Help: Content, Help on the Web, About",
                 }).replaceInStrings(QStringLiteral("session.ZRN"),
                                     QStringLiteral("1 ") + QString::fromStdString(f.Path("session.ZRN"))));
        f.prompt.Queue(PromptAnswer::Yes);
        f.Frame().ActiveSession()->close();
        QTRY_COMPARE(MenuTexts(f.Frame()).size(), 4);
    }

    void toolBar()
    {
        AppFixture f;
        QStringList buttons;
        for (QAction* action : f.Frame().ToolBar()->actions())
            buttons << (action->isSeparator() ? QStringLiteral("|") : action->iconText());
        QCOMPARE(buttons.join(QLatin1Char(' ')),
                 QStringLiteral("New Reconnect Open Save Print | Copy Paste | Find Find Next | Larger Font Smaller Font "
                                "| Settings | Capture Record Macro | Help Exit"));
    }

    void contextMenu()
    {
        AppFixture f;
        QStringList items;
        for (QAction* action : f.Frame().ContextMenu()->actions())
            if (!action->isSeparator())
                items << action->text();
        QCOMPARE(items, (QStringList{"Copy", "Paste", "Close", "Settings", "Print", "Capture"}));
    }

    void statusPanes()
    {
        AppFixture f;
        CMainFrame& frame = f.Frame();
        QVERIFY(frame.Pane(CMainFrame::PANE_POSITION)->minimumWidth() >=
                frame.Pane(CMainFrame::PANE_POSITION)->fontMetrics().horizontalAdvance(QStringLiteral("132:24")));
        frame.UpdateCommandUi();
        QCOMPARE(frame.Pane(CMainFrame::PANE_POSITION)->text(), QString());
        QCOMPARE(frame.Pane(CMainFrame::PANE_CAPS)->text(), QStringLiteral("CAP"));
        QCOMPARE(frame.Pane(CMainFrame::PANE_NUM)->text(), QStringLiteral("NUM"));
        CChildFrame* session = OpenSession(f);
        const std::string move = "\x1b[5;12H";
        session->Document().Terminal().Receive(reinterpret_cast<const uint8_t*>(move.data()), move.size());
        frame.UpdateCommandUi();
        QCOMPARE(frame.Pane(CMainFrame::PANE_POSITION)->text(), QStringLiteral("12:5"));
        QCOMPARE(frame.Pane(CMainFrame::PANE_PRINTING)->text(), QString());
        const std::string autoPrint = "\x1b[?5i";
        session->Document().Terminal().Receive(reinterpret_cast<const uint8_t*>(autoPrint.data()), autoPrint.size());
        frame.UpdateCommandUi();
        QCOMPARE(frame.Pane(CMainFrame::PANE_PRINTING)->text(), QStringLiteral("Printing"));
    }

    void profileRoundTrip()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("profile.ini"));
        {
            QSettings profile(path, QSettings::IniFormat);
            profile.setValue(QStringLiteral("Window/width"), 701);
            profile.setValue(QStringLiteral("Window/height"), 401);
            profile.setValue(QStringLiteral("Window/toolbar"), 0);
            profile.setValue(QStringLiteral("Window/chatline"), 1);
            profile.setValue(QStringLiteral("Window/menu"), 0);
        }
        QSettings profile(path, QSettings::IniFormat);
        CUiDispatcher ui;
        CScriptedPrompt prompt;
        {
            CBrindlarkApp app(ui, prompt, profile);
            app.Start({});
            CMainFrame& frame = app.MainFrame();
            QCOMPARE(frame.size(), QSize(700, 400));
            QVERIFY(!frame.ToolBar()->isVisible());
            QVERIFY(frame.ChatLine()->isVisible());
            QVERIFY(!frame.ButtonBar()->isVisible());
            QVERIFY(frame.statusBar()->isVisible());
            QVERIFY(!frame.menuBar()->isVisible());
            frame.resize(641, 481);
            frame.Action(Command::ButtonPalette)->trigger();
            QVERIFY(frame.close());
        }
        QCOMPARE(profile.value(QStringLiteral("Window/width")).toInt(), 642);
        QCOMPARE(profile.value(QStringLiteral("Window/height")).toInt(), 482);
        QCOMPARE(profile.value(QStringLiteral("Window/maximized")).toInt(), 0);
        QCOMPARE(profile.value(QStringLiteral("Window/toolbar")).toInt(), 0);
        QCOMPARE(profile.value(QStringLiteral("Window/buttonbar")).toInt(), 1);
        QCOMPARE(profile.value(QStringLiteral("Window/chatline")).toInt(), 1);
        QCOMPARE(profile.value(QStringLiteral("Window/statusbar")).toInt(), 1);
        QCOMPARE(profile.value(QStringLiteral("Window/menu")).toInt(), 0);
    }

    void closingAsksEverySession_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("No keeps the program") << int(PromptAnswer::No) << false;
        QTest::newRow("Yes ends it") << int(PromptAnswer::Yes) << true;
    }

    void closingAsksEverySession()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        AppFixture f;
        f.app->Start({});
        OpenSession(f);
        QTRY_COMPARE(f.Frame().ActiveSession()->Document().ConnectionState(), TransportState::Connected);
        f.prompt.Queue(PromptAnswer(answer));
        QCOMPARE(f.Frame().close(), closed);
        QCOMPARE(f.prompt.Shown(),
                 std::vector<std::string>{std::string("message: ") + CVT420Doc::kAskDisconnect});
        QCOMPARE(f.Frame().isVisible(), !closed);
        QTRY_COMPARE(f.Frame().Sessions().size(), closed ? 0 : 1);
    }

    void autoExit_data()
    {
        QTest::addColumn<int>("autoExit");
        QTest::newRow("AutoExit 1") << 1;
        QTest::newRow("AutoExit 0") << 0;
    }

    // The main window closes with its last session when that session's "AutoExit" is set.
    void autoExit()
    {
        QFETCH(int, autoExit);
        AppFixture f;
        f.app->Start({});
        CChildFrame* session = OpenSession(f, [autoExit](CSettings& s) { s.SetInt(Setting::AutoExit, autoExit); });
        f.prompt.Queue(PromptAnswer::Yes);
        session->close();
        QTRY_VERIFY(f.Frame().Sessions().isEmpty());
        QTRY_COMPARE(f.Frame().isVisible(), autoExit == 0);
    }

    void title()
    {
        AppFixture f;
        f.app->Start({});
        QCOMPARE(f.Frame().windowTitle(), QStringLiteral("Secure Brindlark 4.1"));
        CChildFrame* session = OpenSession(f, [](CSettings& s) { s.SetString(Setting::Title, "Work"); });
        QCOMPARE(f.Frame().windowTitle(), QStringLiteral("Work - Secure Brindlark 4.1"));
        QCOMPARE(session->windowTitle(), QStringLiteral("session : Connection to Stub"));
        f.prompt.Queue(PromptAnswer::Yes);
        session->close();
        QTRY_COMPARE(f.Frame().windowTitle(), QStringLiteral("Secure Brindlark 4.1"));
    }

    void chatLine_data()
    {
        QTest::addColumn<int>("newLine");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("NewLine 1") << 1 << QByteArray("hello\r\n");
        QTest::newRow("NewLine 0") << 0 << QByteArray("hello\r");
    }

    // "Send" moves the focus to the field first; with the focus there it sends the text.
    void chatLine()
    {
        QFETCH(int, newLine);
        QFETCH(QByteArray, sent);
        AppFixture f;
        f.app->Start({});
        CChildFrame* session = OpenSession(f, [newLine](CSettings& s) {
            s.SetInt(Setting::NewLine, newLine);
            s.SetInt(Setting::ChatLine, 1);
        });
        SentBytes recorded;
        session->Document().SetRecorder(&recorded);
        QVERIFY(QTest::qWaitForWindowActive(&f.Frame()));
        CChatLine* chat = f.Frame().ChatLine();
        chat->Edit()->setText(QStringLiteral("hello"));
        session->View().setFocus();
        chat->SendButton()->click();
        QTRY_VERIFY(chat->Edit()->hasFocus());
        QCOMPARE(QByteArray::fromStdString(recorded.Take()), QByteArray());
        chat->SendButton()->click();
        QCOMPARE(QByteArray::fromStdString(recorded.Take()), sent);
        QCOMPARE(chat->Edit()->text(), QString());
        session->Document().SetRecorder(nullptr);
    }

    // Eight buttons at a time with their captions; a button sends its string.
    void buttonBar()
    {
        AppFixture f;
        f.app->Start({});
        CChildFrame* session = OpenSession(f, [](CSettings& s) {
            s.SetArrayString(Setting::ButtonCaption, 0, "List");
            s.SetArrayString(Setting::ButtonString, 0, "ls<CR>");
            s.SetArrayString(Setting::ButtonCaption, 9, "Tenth");
        });
        SentBytes recorded;
        session->Document().SetRecorder(&recorded);
        f.Frame().UpdateCommandUi();
        CButtonBar* bar = f.Frame().ButtonBar();
        QCOMPARE(bar->Slot(0)->text(), QStringLiteral("List"));
        QCOMPARE(bar->Slot(1)->text(), QStringLiteral("2"));
        QVERIFY(!bar->Slot(1)->isEnabled());
        bar->Slot(0)->click();
        QCOMPARE(QByteArray::fromStdString(recorded.Take()), QByteArray("ls\r"));
        bar->ShowPage(1);
        QCOMPARE(bar->Slot(1)->text(), QStringLiteral("Tenth"));
        QCOMPARE(bar->Slot(0)->text(), QStringLiteral("9"));
        bar->ShowPage(4);
        QCOMPARE(bar->Page(), 0);
        session->Document().SetRecorder(nullptr);
    }

    // The key map's menu commands ("Window: Hold Screen") run the menu's command.
    void menuCommandByPath()
    {
        AppFixture f;
        CChildFrame* session = OpenSession(f);
        CTransport* transport = session->Document().Transport();
        f.Frame().RunMenuCommand("Window: Hold Screen");
        QVERIFY(transport->IsHeld());
        f.Frame().RunMenuCommand("Window:Hold Screen");
        QVERIFY(!transport->IsHeld());
        f.Frame().RunMenuCommand("Window: No Such Command");
        f.Frame().RunMenuCommand("Window: New Window");
        QVERIFY(!transport->IsHeld());
    }

    // Settings... without a session goes through the default template and writes it back.
    void settingsWithoutSession()
    {
        AppFixture f;
        const std::string path = f.Path("default.ZRN");
        QVERIFY(!std::filesystem::exists(path));
        bool sheetShown = false;
        OnNextModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<CSettingsSheet*>(modal);
            QVERIFY(sheet != nullptr);
            sheetShown = true;
            sheet->accept();
        });
        f.Frame().Action(Command::Settings)->trigger();
        QVERIFY(sheetShown);
        QVERIFY(std::filesystem::exists(path));
        CSettings settings;
        CKeyMap keyMap;
        QCOMPARE(int(CSessionFile::Load(path, settings, keyMap)), int(CSessionFile::LoadResult::Loaded));
        QVERIFY(f.prompt.Shown().empty());
    }

    void captureToFile()
    {
        AppFixture f;
        CChildFrame* session = OpenSession(f);
        CScriptedPrompt::Reply file;
        file.text = f.Path("capture.txt");
        f.prompt.Queue(file);
        f.Frame().Action(Command::Capture)->trigger();
        QVERIFY(session->Capture().Capturing());
        f.Frame().UpdateCommandUi();
        QVERIFY(f.Frame().Action(Command::Capture)->isChecked());
        const std::string text = "captured\r\n";
        session->Document().Terminal().Receive(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        f.Frame().Action(Command::Capture)->trigger();
        QVERIFY(!session->Capture().Capturing());
        QFile captured(QString::fromStdString(file.text));
        QVERIFY(captured.open(QIODevice::ReadOnly));
        QVERIFY(captured.readAll().startsWith("captured"));
    }

    // Print to PDF prints what Print All does into the file the user names (the pages' text is
    // checked by the page printing tests). Printing Mode shows auto print running, and Print
    // Setup and the tool bar's Print wait until it has stopped.
    void printToPdfAndPrintingMode()
    {
        AppFixture f;
        CChildFrame* session = OpenSession(f);
        const std::string text = "printed line\r\n";
        session->Document().Terminal().Receive(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        CScriptedPrompt::Reply file;
        file.text = f.Path("out.pdf");
        f.prompt.Queue(file);
        f.Frame().Action(Command::PrintToPdf)->trigger();
        QVERIFY(session->Document().Printer().WaitUntilIdle(std::chrono::seconds(30)));
        QFile pdf(QString::fromStdString(file.text));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF"));

        f.Frame().Action(Command::PrintingMode)->trigger();
        f.Frame().UpdateCommandUi();
        QVERIFY(f.Frame().Action(Command::PrintingMode)->isChecked());
        QVERIFY(!f.Frame().Action(Command::PrintSetup)->isEnabled());
        QVERIFY(!f.Frame().Action(Command::Print)->isEnabled());
        f.Frame().Action(Command::PrintingMode)->trigger();
        f.Frame().UpdateCommandUi();
        QVERIFY(!f.Frame().Action(Command::PrintingMode)->isChecked());
        QVERIFY(f.Frame().Action(Command::PrintSetup)->isEnabled());
        QVERIFY(f.Frame().Action(Command::Print)->isEnabled());
    }

    // Enter in the find dialog searches: "Find Next" is its default button.
    void findDialog()
    {
        AppFixture f;
        CChildFrame* session = OpenSession(f);
        const std::string text = "where is the needle";
        session->Document().Terminal().Receive(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        OnNextModal([](QWidget* dialog) {
            QLineEdit* edit = dialog->findChild<QLineEdit*>();
            edit->setText(QStringLiteral("needle"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        f.Frame().Action(Command::Find)->trigger();
        const CSelection& selection = session->View().Selection();
        QVERIFY(!selection.Empty());
        QCOMPARE(selection.Start().column, 13);
        QCOMPARE(selection.End().column, 18);
    }

    void help()
    {
        AppFixture f;
        QCOMPARE(QString::fromStdString(CBrindlarkApp::HelpAddress()),
                 QStringLiteral("file://") + f.folder.path() + QStringLiteral("/index.htm"));
    }

    // "Create Keys (SSH2)" asks with the creation dialog and creates the pair of the chosen
    // type in the store, which says where the public key went.
    void createKeys()
    {
        AppFixture f;
        OnNextModal([](QWidget* dialog) {
            const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
            edits[0]->setText(QStringLiteral("carol"));
            edits[1]->setText(QStringLiteral("key-phrase"));
            edits[2]->setText(QStringLiteral("key-phrase"));
            QComboBox* type = dialog->findChild<QComboBox*>();
            type->setCurrentIndex(type->findText(QStringLiteral("DSA 1024")));
            static_cast<QDialog*>(dialog)->accept();
        });
        f.Frame().Action(Command::CreateKeys2)->trigger();
        CSshKeyStore& store = CSshKeyStore::Instance(SshProtocol::V2);
        QVERIFY(!f.prompt.Shown().empty());
        QVERIFY2(f.prompt.Shown().back().starts_with(std::string("message: ") + CSshKeyStore::kCreatedMessage),
                 f.prompt.Shown().back().c_str());
        SshKeyPair pair;
        QVERIFY(store.LoadUserKey("carol", std::string("key-phrase"), f.prompt, pair) == UserKeyLoad::Loaded);
        CSshWireReader reader(pair.publicBlob.Bytes());
        QCOMPARE(reader.ReadString(), CByteBlock(std::string_view("ssh-dss")));
    }

    void about()
    {
        AppFixture f;
        QString title;
        QString text;
        OnNextModal([&](QWidget* box) {
            title = box->windowTitle();
            text = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->accept();
        });
        f.Frame().Action(Command::About)->trigger();
        QCOMPARE(title, QStringLiteral("About Secure Brindlark"));
        QVERIFY(text.contains(QStringLiteral("Secure Brindlark 4.1")));
    }
};

QTEST_MAIN(MainFrame)
#include "tst_mainframe.moc"
