// Many sessions in one main window, each a real Telnet connection to a local host that floods
// it: every session ends with the page its stream gives, and no reply is lost, while the
// windows are resized and scrolled and settings change; closing a window, disconnecting and
// quitting the program while every session floods end cleanly.
//
// BRINDLARK_FLOOD_MB sets each session's stream size (default 2 MB); with it the test also
// serves as the benchmark of the UI thread's responsiveness (bench/bench_sessions.sh), and
// prints the longest gap between the ticks of a 10 ms timer on the UI thread.

#include "AppFixture.h"
#include "FloodStream.h"
#include "HangGuard.h"
#include "StreamHost.h"

#include "session/CVT420Doc.h"
#include "ui/CVT420View.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <utility>

namespace {

constexpr int kSessions = 20;

size_t StreamBytes()
{
    const char* mb = std::getenv("BRINDLARK_FLOOD_MB");
    return static_cast<size_t>(mb ? std::max(1, std::atoi(mb)) : 2) * 1'000'000;
}

// The page rows and the cursor, as text.
QStringList Page(const CVT420Terminal& terminal, const CSettings& settings)
{
    QStringList page;
    const int columns = settings.GetInt(Setting::Columns);
    for (int row = 0; row < terminal.Screen().Lines(); ++row) {
        const CScreenBuffer::Row cells = terminal.Screen().ScreenRow(row);
        page << QString::fromStdU16String(std::u16string(cells.chars, cells.chars + columns)).trimmed();
    }
    page << QStringLiteral("cursor %1,%2").arg(terminal.CursorRow()).arg(terminal.CursorColumn());
    return page;
}

// Whether every session of the program passes `test`.
template <typename Test> bool EverySession(const QList<CChildFrame*>& sessions, Test test)
{
    return std::all_of(sessions.cbegin(), sessions.cend(), test);
}

QStringList PageOf(CVT420Doc& doc)
{
    const std::lock_guard lock(doc.StateLock());
    return Page(doc.Terminal(), doc.Settings());
}

// Drops the terminal's replies.
struct QuietHost : ITerminalHost {
    void SendToHost(std::string_view) override {}
};

// The page a terminal with `settings` shows after the whole stream, in the connection's chunks.
QStringList ReplayedPage(const CSettings& settings, const std::string& stream)
{
    CSettings copy;
    copy.CopyFrom(settings);
    QuietHost host;
    CVT420Terminal terminal(copy, host);
    for (size_t offset = 0; offset < stream.size(); offset += CTransport::kChunkSize)
        terminal.Receive(reinterpret_cast<const uint8_t*>(stream.data() + offset),
                         std::min(CTransport::kChunkSize, stream.size() - offset));
    return Page(terminal, copy);
}

bool IsConnected(CChildFrame* session)
{
    return session->Document().ConnectionState() == TransportState::Connected;
}

// The program with real connections, and sessions that reach `host`.
struct ManySessions {
    ManySessions() { qputenv("BRINDLARK_HOME", folder.path().toLocal8Bit()); }

    void OpenSessions(const StreamHost& host)
    {
        for (int i = 0; i < kSessions; ++i) {
            const std::string path = folder.filePath(QStringLiteral("s%1.ZRN").arg(i)).toStdString();
            CSettings settings;
            settings.SetInt(Setting::HostType, HOST_TELNET);
            settings.SetString(Setting::HostName, "127.0.0.1");
            settings.SetInt(Setting::Port, host.Port());
            settings.SetString(Setting::AnswerBack, "[A]");
            CSessionFile::Save(path, settings, CKeyMap());
            if (i == 0)
                app->Start({path});
            else
                app->OpenSessionFile(path, {});
        }
    }

    QList<CChildFrame*> Sessions() { return app->MainFrame().Sessions(); }

    QTemporaryDir folder;
    QSettings profile{folder.filePath(QStringLiteral("profile.ini")), QSettings::IniFormat};
    CUiDispatcher ui;
    CScriptedPrompt prompt;
    std::unique_ptr<CBrindlarkApp> app = std::make_unique<CBrindlarkApp>(ui, prompt, profile, CVT420Doc::BuiltInTransport);
};

// While it lives, resizes and scrolls one session window after the other, every few
// milliseconds, and with `changeSettings` changes one session's "SaveLines" now and then;
// records the longest gap between its ticks, how much of that gap the UI thread spent running
// and how much waiting for a processor (the rest it slept: on a lock, or for its timer).
class Disturber : public QObject {
public:
    Disturber(ManySessions& m, bool changeSettings) : m_sessions(m), m_changeSettings(changeSettings)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start(10);
        m_clock.start();
    }
    qint64 LongestGapMs() const { return m_longest; }
    qint64 LongestGapRunMs() const { return m_longestRun; }
    qint64 LongestGapQueuedMs() const { return m_longestQueued; }

private:
    void Tick()
    {
        const qint64 gap = m_clock.restart();
        const ThreadTimes now = ThreadTimesNow();
        const ThreadTimes before = std::exchange(m_atTick, now);
        if (gap > m_longest) {
            m_longest = gap;
            m_longestRun = now.runMs - before.runMs;
            m_longestQueued = now.queuedMs - before.queuedMs;
        }
        const QList<CChildFrame*> sessions = m_sessions.Sessions();
        if (sessions.isEmpty())
            return;
        CChildFrame* session = sessions[m_step % sessions.size()];
        session->resize(400 + m_step % 5 * 60, 300 + m_step % 3 * 80);
        if (CVT420View* view = session->findChild<CVT420View*>())
            view->verticalScrollBar()->setValue(m_step % 7 * 10);
        if (m_changeSettings && m_step % 10 == 0) {
            CVT420Doc& doc = session->Document();
            CSettings edited;
            doc.CopySettingsTo(edited);
            edited.SetInt(Setting::SaveLines, 100 + m_step % 4 * 300);
            doc.ApplySettingsFrom(edited);
        }
        ++m_step;
    }

    // The calling thread's time running and waiting for a processor, from the scheduler.
    struct ThreadTimes {
        qint64 runMs = 0;
        qint64 queuedMs = 0;
    };
    static ThreadTimes ThreadTimesNow()
    {
        unsigned long long runNs = 0, queuedNs = 0;
        if (FILE* stat = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(stat, "%llu %llu", &runNs, &queuedNs) != 2)
                runNs = queuedNs = 0;
            std::fclose(stat);
        }
        return {static_cast<qint64>(runNs / 1000000), static_cast<qint64>(queuedNs / 1000000)};
    }

    ManySessions& m_sessions;
    const bool m_changeSettings;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    qint64 m_longestRun = 0;
    qint64 m_longestQueued = 0;
    ThreadTimes m_atTick = ThreadTimesNow();
    int m_step = 0;
};

} // namespace

class ManySessionsTest : public QObject {
    Q_OBJECT

private slots:
    void everySessionEndsWithItsStreamsPage()
    {
        HangGuard guard("twenty flooded sessions", std::chrono::seconds(280));
        int enquiries = 0;
        const std::string flood = FloodStream(StreamBytes(), enquiries);
        const std::string tail = FloodTail();
        // The streams start once every session is open and connected.
        StreamHost host({}, flood + tail, kSessions);
        ManySessions m;
        m.OpenSessions(host);
        QCOMPARE(m.Sessions().size(), kSessions);
        QTRY_VERIFY_WITH_TIMEOUT(EverySession(m.Sessions(), IsConnected), 60000);
        const auto answers = [&host](int i) {
            const std::string received = host.Received(static_cast<size_t>(i));
            return static_cast<int>(std::count(received.begin(), received.end(), ']'));
        };
        QElapsedTimer clock;
        qint64 longestGap = 0;
        qint64 longestGapRun = 0;
        qint64 longestGapQueued = 0;
        {
            Disturber disturber(m, true);
            clock.start();
            host.ReleaseTail();
            // Asks nothing that waits for a session's state, so that the gaps are the
            // program's own: a session has taken in its stream when the host has every answer.
            const auto allAnswered = [&] {
                for (int i = 0; i < kSessions; ++i)
                    if (answers(i) < enquiries + 1)
                        return false;
                return true;
            };
            QTRY_VERIFY_WITH_TIMEOUT(allAnswered(), 240000);
            longestGap = disturber.LongestGapMs();
            longestGapRun = disturber.LongestGapRunMs();
            longestGapQueued = disturber.LongestGapQueuedMs();
        }
        qInfo("%d sessions x %zu bytes taken in within %lld ms; longest gap between UI timer ticks %lld ms "
              "(UI thread running %lld ms of it, waiting for a processor %lld ms)",
              kSessions, flood.size() + tail.size(), static_cast<long long>(clock.elapsed()),
              static_cast<long long>(longestGap), static_cast<long long>(longestGapRun),
              static_cast<long long>(longestGapQueued));

        const std::string whole = flood + tail;
        for (int i = 0; i < kSessions; ++i)
            QCOMPARE(answers(i), enquiries + 1);
        for (CChildFrame* session : m.Sessions()) {
            CVT420Doc& doc = session->Document();
            CSettings settings;
            doc.CopySettingsTo(settings);
            QCOMPARE(PageOf(doc), ReplayedPage(settings, whole));
        }
        for (CChildFrame* session : m.Sessions())
            QVERIFY(session->Document().Disconnect(false));
        QVERIFY(m.app->MainFrame().close());
    }

    void closingDisconnectingAndQuittingWhileEverySessionFloods()
    {
        HangGuard guard("closing flooded sessions", std::chrono::seconds(200));
        int enquiries = 0;
        StreamHost host(FloodStream(1'000'000, enquiries), {}, kSessions);
        host.RepeatForever();
        ManySessions m;
        Disturber disturber(m, false);
        m.OpenSessions(host);
        QTRY_VERIFY_WITH_TIMEOUT(EverySession(m.Sessions(), IsConnected), 60000);
        QTest::qWait(200);

        m.prompt.Queue(PromptAnswer::Yes);
        QVERIFY(m.Sessions().first()->close());
        QTRY_COMPARE(m.Sessions().size(), kSessions - 1);
        CVT420Doc& disconnected = m.Sessions().first()->Document();
        QVERIFY(disconnected.Disconnect(false));
        QCOMPARE(disconnected.ConnectionState(), TransportState::Closed);
        QTest::qWait(100);

        for (int i = 0; i < kSessions; ++i)
            m.prompt.Queue(PromptAnswer::Yes);
        QVERIFY(m.app->MainFrame().close());
        QTRY_VERIFY(m.Sessions().isEmpty());
        m.app.reset();
    }
};

QTEST_MAIN(ManySessionsTest)
#include "tst_manysessions.moc"
