// The desktop program's SSH2 session against a real sshd (tests/peers/ssh-server), with the
// program's own dialogs answered as a user would: "New Host Key" is accepted the first time
// and not shown again, "SSH Authorization" takes the user name and password, the server's
// banner shows in a message, and the shell's answer to a typed command shows on the screen.

#include "AppFixture.h"
#include "HangGuard.h"

#include "../ssh/SshPeer.h"

#include "session/CVT420Doc.h"
#include "ui/CQtUserPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Answers the program's modal dialogs as they open, and lists their titles (a message box's
// text).
class DialogAnswerer : public QObject {
public:
    DialogAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { AnswerOpenDialog(); });
        m_timer.start(20);
    }
    QStringList seen;

private:
    void AnswerOpenDialog()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen << box->text();
            return box->accept();
        }
        seen << dialog->windowTitle();
        if (dialog->windowTitle() == QLatin1String("New Host Key"))
            ClickButton(*dialog, QStringLiteral("Accept"));
        else if (dialog->windowTitle() == QLatin1String("SSH Authorization"))
            LogIn(*dialog);
        else
            dialog->reject();
    }

    static void ClickButton(QDialog& dialog, const QString& text)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == text)
                return button->click();
        dialog.reject();
    }

    // The dialog's first edit is the user name, its second the password.
    static void LogIn(QDialog& dialog)
    {
        const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
        if (edits.size() < 2)
            return dialog.reject();
        edits[0]->setText(QString::fromUtf8(SshPeer::kUser));
        edits[1]->setText(QString::fromUtf8(SshPeer::kPassword));
        dialog.accept();
    }

    QTimer m_timer;
};

QString ScreenText(CVT420Doc& doc)
{
    const std::lock_guard lock(doc.StateLock());
    const CScreenBuffer& screen = doc.Terminal().Screen();
    QString text;
    for (int row = 0; row < screen.Lines(); ++row) {
        const CScreenBuffer::Row cells = screen.ScreenRow(row);
        text += QString::fromStdU16String(std::u16string(cells.chars, cells.chars + CScreenBuffer::kWidth)).trimmed();
        text += QLatin1Char('\n');
    }
    return text;
}

struct SshApp {
    SshApp() { qputenv("BRINDLARK_HOME", folder.path().toLocal8Bit()); }

    std::string WriteSession(int port)
    {
        CSettings settings;
        settings.SetInt(Setting::HostType, HOST_SSH2);
        settings.SetString(Setting::HostName, "127.0.0.1");
        settings.SetInt(Setting::Port, port);
        const std::string path = folder.filePath(QStringLiteral("ssh.ZRN")).toStdString();
        CSessionFile::Save(path, settings, CKeyMap());
        return path;
    }

    QTemporaryDir folder;
    QSettings profile{folder.filePath(QStringLiteral("profile.ini")), QSettings::IniFormat};
    CUiDispatcher ui;
    CQtUserPrompt prompt{ui};
    std::unique_ptr<CBrindlarkApp> app = std::make_unique<CBrindlarkApp>(ui, prompt, profile, CVT420Doc::BuiltInTransport);
};

// Opens the session, types a command and waits for its answer on the screen.
void LogInAndRunACommand(SshApp& m, const std::string& path)
{
    m.app->OpenSessionFile(path, {});
    QTRY_COMPARE_WITH_TIMEOUT(m.app->MainFrame().Sessions().size(), 1, 10000);
    CVT420Doc& doc = m.app->MainFrame().Sessions().first()->Document();
    QTRY_COMPARE_WITH_TIMEOUT(doc.ConnectionState(), TransportState::Connected, 30000);
    // The shell reads what is typed once it runs; typing again until it answers covers the
    // time the log-in takes.
    QTRY_VERIFY_WITH_TIMEOUT((doc.Send("echo R=$((6*7))\r"), QTest::qWait(300), ScreenText(doc).contains("R=42")),
                             30000);
    QVERIFY(doc.Disconnect(false));
    QVERIFY(m.app->MainFrame().Sessions().first()->close());
    QTRY_VERIFY(m.app->MainFrame().Sessions().isEmpty());
}

} // namespace

class SshSessionTest : public QObject {
    Q_OBJECT

private slots:
    void hostKeyAcceptedOnceThenPasswordLogInShowsTheShell()
    {
        if (!SshPeer::Installed() || !SshPeer::CanLogIn())
            QSKIP("needs sshd and root for the test user");
        HangGuard guard("desktop SSH session", std::chrono::seconds(120));
        SshPeer peer;
        QVERIFY2(peer.Error().empty(), peer.Error().c_str());
        SshApp m;
        m.app->Start({});
        const std::string path = m.WriteSession(peer.Port());

        DialogAnswerer answerer;
        LogInAndRunACommand(m, path);
        const QString banner = QString::fromUtf8(SshPeer::kBanner);
        QCOMPARE(answerer.seen, QStringList({"New Host Key", "SSH Authorization", banner}));

        answerer.seen.clear();
        LogInAndRunACommand(m, path);
        QCOMPARE(answerer.seen, QStringList({"SSH Authorization", banner}));
    }
};

QTEST_MAIN(SshSessionTest)
#include "tst_sshsession.moc"
