// The desktop program's SSH2 session against a real sshd (tests/peers/ssh-server), with the
// program's own dialogs answered as a user would: "New Host Key" is accepted the first time
// and not shown again, "SSH Authorization" takes the user name and password, the server's
// banner shows in a message, and the shell's answer to a typed command shows on the screen.
// A public-key log-in of a user without a stored key offers "Public Key/Private Key Creation"
// while the connection waits; the pair made there (ed25519, the dialog's default) logs in once
// the server knows it.

#include "AppFixture.h"
#include "HangGuard.h"

#include "../ssh/SshPeer.h"

#include "session/CVT420Doc.h"
#include "ssh/CSshKeyStore.h"
#include "ui/CKeyCreationDialog.h"
#include "ui/CQtUserPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <fstream>
#include <functional>

namespace {

const QString kKeysCreated = QString::fromUtf8(CSshKeyStore::kCreatedMessage);
constexpr const char* kPassphrase = "key-phrase";

// Answers the program's modal dialogs as they open, and lists their titles (a message box's
// text). With `usePublicKey` the log-in takes the user's key pair, and the creation dialog
// is answered with the user and kPassphrase.
class DialogAnswerer : public QObject {
public:
    explicit DialogAnswerer(bool usePublicKey = false) : m_usePublicKey(usePublicKey)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { AnswerOpenDialog(); });
        m_timer.start(20);
    }
    QStringList seen;
    std::function<void()> keysCreated;   // called before the "keys created" message is closed

private:
    void AnswerOpenDialog()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen << box->text();
            if (box->text().startsWith(kKeysCreated) && keysCreated)
                keysCreated();
            return box->accept();
        }
        seen << dialog->windowTitle();
        if (dialog->windowTitle() == QLatin1String("New Host Key"))
            ClickButton(*dialog, QStringLiteral("Accept"));
        else if (dialog->windowTitle() == QLatin1String("SSH Authorization"))
            LogIn(*dialog);
        else if (dialog->windowTitle() == QLatin1String(CKeyCreationDialog::kTitle))
            CreateKeys(*dialog);
        else
            dialog->reject();
    }

    // The user name is filled in; the password goes in twice.
    static void CreateKeys(QDialog& dialog)
    {
        const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
        if (edits.size() != 3 || edits[0]->text() != QLatin1String(SshPeer::kUser))
            return dialog.reject();
        QTest::keyClicks(edits[1], QString::fromUtf8(kPassphrase));
        QTest::keyClicks(edits[2], QString::fromUtf8(kPassphrase));
        dialog.accept();
    }

    static void ClickButton(QDialog& dialog, const QString& text)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == text)
                return button->click();
        dialog.reject();
    }

    // The dialog's first edit is the user name, its second the password, its third the
    // passphrase of the key pair (chosen by the "Use public key. " button).
    void LogIn(QDialog& dialog) const
    {
        const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
        if (edits.size() < 3)
            return dialog.reject();
        edits[0]->setText(QString::fromUtf8(SshPeer::kUser));
        if (m_usePublicKey) {
            ClickRadio(dialog, QStringLiteral("Use public key. "));
            edits[2]->setText(QString::fromUtf8(kPassphrase));
        } else {
            edits[1]->setText(QString::fromUtf8(SshPeer::kPassword));
        }
        dialog.accept();
    }

    static void ClickRadio(QDialog& dialog, const QString& text)
    {
        for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
            if (button->text() == text)
                return button->click();
    }

    bool m_usePublicKey;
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

// The program with its own dialogs; its data folder, and the home folder whose ~/.ssh the
// log-in reads, are the test's.
struct SshApp {
    SshApp()
    {
        qputenv("BRINDLARK_HOME", folder.path().toLocal8Bit());
        qputenv("HOME", folder.path().toLocal8Bit());
    }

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

    void publicKeyLogInWithoutKeyCreatesOneOnTheOffer()
    {
        if (!SshPeer::Installed() || !SshPeer::CanLogIn())
            QSKIP("needs sshd and root for the test user");
        HangGuard guard("desktop SSH key creation", std::chrono::seconds(120));
        // The dialog's default type, ed25519, is the only one the server takes.
        SshPeer peer("3des-cbc,aes128-cbc,aes256-cbc", "PubkeyAcceptedAlgorithms ssh-ed25519");
        QVERIFY2(peer.Error().empty(), peer.Error().c_str());
        SshApp m;
        m.app->Start({});
        const std::string path = m.WriteSession(peer.Port());

        DialogAnswerer answerer(true);
        // The connection waits for the message; the server learns the new key meanwhile. (The
        // program's store stays in the folder of the first test that used it.)
        const std::string pubFile = CSshKeyStore::Instance(SshProtocol::V2).PublicKeyPath(SshPeer::kUser);
        answerer.keysCreated = [&] { peer.AuthorizeKeys(SshPeer::AuthorizedKeyLine(std::ifstream(pubFile))); };
        LogInAndRunACommand(m, path);
        QVERIFY2(answerer.seen.contains(QLatin1String(CKeyCreationDialog::kTitle)), qPrintable(answerer.seen.join('|')));
        QCOMPARE(answerer.seen.filter(kKeysCreated).size(), 1);
    }
};

QTEST_MAIN(SshSessionTest)
#include "tst_sshsession.moc"
