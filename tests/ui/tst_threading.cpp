// The UI thread and the connections' threads: closing a session or the program while the
// host floods output or while a connection attempt hangs, prompts asked from another thread
// and answered in a dialog, and the dispatcher's calls inside modal dialogs.

#include "AppFixture.h"
#include "HangGuard.h"

#include "session/CVT420Doc.h"
#include "ui/CDispatcherPump.h"
#include "ui/CQtUserPrompt.h"

#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Tests how the UI thread and other threads interact: closing a session or the whole program while
// the fixture's host floods output or hangs in its connection attempt, a prompt asked from a
// worker thread, and the dispatcher's calls while a modal dialog runs. Each close is preceded by
// queued Yes answers, and the questions the fixture's prompt recorded are then checked. Row reads
// a screen row under the document's state lock. Message builds the entry that the prompt records
// for a question.
std::string Row(CVT420Doc& doc, int row)
{
    const std::lock_guard lock(doc.StateLock());
    const CScreenBuffer::Row cells = doc.Terminal().Screen().ScreenRow(row);
    // Ten cells are enough to match "flooding t", which is exactly ten characters.
    return std::string(cells.chars, cells.chars + 10);
}

std::string Message(const char* text)
{
    return std::string("message: ") + text;
}

} // namespace

class Threading : public QObject {
    Q_OBJECT

private slots:
    void closeSession_data()
    {
        QTest::addColumn<bool>("floods");
        QTest::addColumn<QString>("question");
        QTest::newRow("flooding host") << true << CVT420Doc::kAskDisconnect;
        QTest::newRow("hanging connection attempt") << false << CVT420Doc::kAskAbortConnecting;
    }

    void closeSession()
    {
        QFETCH(bool, floods);
        QFETCH(QString, question);
        HangGuard guard("closing a session");
        AppFixture f;
        // Each data row sets only one behaviour, so the close meets one state: Connected while
        // flooding, Connecting while hanging.
        f.behaviour = {.openHangs = !floods, .floods = floods};
        f.app->Start({f.WriteSession(QStringLiteral("busy.ZRN"))});
        CChildFrame* session = f.Frame().ActiveSession();
        CVT420Doc& doc = session->Document();
        if (floods)
            QTRY_COMPARE(Row(doc, 0), std::string("flooding t"));
        else
            QTRY_COMPARE(doc.ConnectionState(), TransportState::Connecting);
        // The close asks one question, either kAskDisconnect or kAskAbortConnecting, and gives up
        // the session only on Yes.
        f.prompt.Queue(PromptAnswer::Yes);
        QVERIFY(session->close());
        QCOMPARE(f.prompt.Shown(), std::vector<std::string>{Message(question.toUtf8().constData())});
        // The session leaves the list after close() returns, so this waits for it.
        QTRY_VERIFY(f.Frame().Sessions().isEmpty());
    }

    void closeProgramWhileFlooding()
    {
        HangGuard guard("closing the program");
        AppFixture f;
        f.behaviour.floods = true;
        f.app->Start({f.WriteSession(QStringLiteral("one.ZRN"))});
        f.app->OpenSessionFile(f.WriteSession(QStringLiteral("two.ZRN")), {});
        QTRY_COMPARE(Row(f.Frame().ActiveSession()->Document(), 0), std::string("flooding t"));
        f.prompt.Queue(PromptAnswer::Yes);
        // One Yes for each of the two open sessions, since each asks its own question.
        f.prompt.Queue(PromptAnswer::Yes);
        QVERIFY(f.Frame().close());
        QCOMPARE(f.prompt.Shown().size(), size_t(2));
        QTRY_VERIFY(f.Frame().Sessions().isEmpty());
        // Destroying the program while the guard is still in scope puts teardown under the same
        // time limit.
        f.app.reset();
    }

    // A thread that asks blocks until the user has answered the box the UI thread shows.
    void promptFromAnotherThread()
    {
        HangGuard guard("a prompt from another thread");
        CUiDispatcher ui;
        CDispatcherPump pump(ui);
        CQtUserPrompt prompt(ui);
        // Atomic because the asker thread writes it while QTRY_VERIFY reads it on this thread.
        std::atomic<bool> answered = false;
        PromptAnswer answer = PromptAnswer::Cancel;
        QString shown;
        QTimer clicker;
        // Polling finds the box once the asker's request has reached the UI thread through the
        // pump.
        connect(&clicker, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        clicker.start(10);
        std::thread asker([&] {
            // The default is No, so getting Yes proves the box was clicked.
            answer = prompt.Message("Carry on?", PromptButtons::YesNo, PromptAnswer::No);
            answered = true;
        });
        QTRY_VERIFY(answered);
        asker.join();
        QCOMPARE(answer, PromptAnswer::Yes);
        QCOMPARE(shown, QStringLiteral("Carry on?"));
    }

    // Inside a modal dialog the blocking calls of other threads run, the posted ones wait
    // for the main loop.
    void callsInsideModalDialogs()
    {
        HangGuard guard("calls inside a modal dialog");
        CUiDispatcher ui;
        CDispatcherPump pump(ui);
        QDialog dialog;
        bool dialogOpen = false;
        bool postedInDialog = false;
        bool posted = false;
        bool called = false;
        int owner = 0;
        std::thread other;
        QEventLoop mainLoop;
        // The inner single-shot is queued before exec() starts, so the thread starts only once the
        // dialog's own loop is running.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                other = std::thread([&] {
                    ui.Post(&owner, [&] {
                        posted = true;
                        postedInDialog = dialogOpen;
                    });
                    // Call blocks until it has run, so true here means it ran inside the dialog's
                    // loop.
                    ui.Call([&] { called = dialogOpen; });
                    // Accepting ends exec(), and so lets the outer lambda go on.
                    ui.Call([&] { dialog.accept(); });
                });
            });
            dialogOpen = true;
            dialog.exec();
            dialogOpen = false;
            // The posted call is still pending here; it runs only back in mainLoop, and
            // QTRY_VERIFY spins that loop.
            QTRY_VERIFY(posted);
            mainLoop.quit();
        });
        mainLoop.exec();
        // The thread has finished its last Call, so joining returns at once.
        other.join();
        QVERIFY(called);
        QVERIFY(posted);
        QVERIFY(!postedInDialog);
    }
};

QTEST_MAIN(Threading)
#include "tst_threading.moc"
