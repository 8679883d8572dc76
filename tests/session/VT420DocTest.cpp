// The session document: which connections it builds, the start of a session with its log-in
// script, reconnecting, disconnecting with its questions, titles, settings changes, the
// views' notifications and the order of its end.

#include "HangGuard.h"
#include "SessionFixture.h"

#include "script/IScriptRunner.h"
#include "settings/CSessionFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// Records each script start as one string: the text, then " (file)" when it names a file and "
// (host)" when the host started it. A test can then compare the whole sequence of starts with one
// vector.
class RecordingRunner : public IScriptRunner {
public:
    void StartScript(std::string_view text, bool isFile, bool startedByHost) override
    {
        started.push_back(std::string(text) + (isFile ? " (file)" : "") + (startedByHost ? " (host)" : ""));
    }
    std::vector<std::string> started;   // called on the UI thread in these tests
};

// Builds the entry the scripted prompt records for a message box, so expected prompt logs can be
// written from the document's message constants.
std::string Message(const char* text)
{
    return std::string("message: ") + text;
}

struct HostTypeCase {
    int32_t hostType;
    bool opens;
};

TEST(VT420Doc, BuildsTheConnectionThatHostTypeNames)
{
    // HOST_TELNET and HOST_ECHO open. HOST_DEBUG, -1 and 7 must fail, and a failed open must also
    // leave Transport() null.
    const HostTypeCase cases[] = {
        {HOST_TELNET, true}, {HOST_ECHO, true}, {HOST_DEBUG, false}, {-1, false}, {7, false}};
    for (const HostTypeCase& c : cases) {
        SCOPED_TRACE(c.hostType);
        // A fresh fixture per case, so a transport built by one case cannot be seen by the next.
        SessionFixture s;
        EXPECT_EQ(s.Open(c.hostType), c.opens);
        EXPECT_EQ(s.doc.Transport() != nullptr, c.opens);
    }
}

// The LoginScript setting, whether Open connects, and the script starts the runner should then
// have recorded.
struct LoginCase {
    int32_t loginScript;
    bool connect;
    std::vector<std::string> started;
};

TEST(VT420Doc, StartingASessionRunsTheLoginScriptWhenConnecting)
{
    // The Script text runs only when LoginScript is 1 and the session connects. Opened without
    // connecting, the session stays Idle and nothing runs. With LoginScript 0 the session connects
    // but runs no script.
    const LoginCase cases[] = {
        {1, true, {"log me in"}},
        {1, false, {}},
        {0, true, {}},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "LoginScript " << c.loginScript << ", connect " << c.connect);
        RecordingRunner runner;
        SessionFixture s;
        // The runner must be set before Open, because the login script is started while opening.
        s.doc.SetScriptRunner(&runner);
        s.doc.Settings().SetString(Setting::Script, "log me in");
        // The settings list overrides settings for this open only, and the last argument chooses
        // whether to connect.
        ASSERT_TRUE(s.Open(HOST_ECHO, {{Setting::LoginScript, c.loginScript}}, c.connect));
        EXPECT_EQ(runner.started, c.started);
        EXPECT_EQ(s.doc.ConnectionState() == TransportState::Idle, !c.connect);
    }
}

// Run Script... asks for a file and runs the chosen one; a cancelled choice runs nothing.
TEST(VT420Doc, RunScriptCommandRunsTheChosenFile)
{
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen);
        RecordingRunner runner;
        SessionFixture s;
        s.doc.SetScriptRunner(&runner);
        ASSERT_TRUE(s.Open(HOST_ECHO));
        // Queued before the command, so the file dialog takes this reply: Ok carries the chosen
        // path, Cancel carries none.
        s.prompt.Queue(chosen ? CScriptedPrompt::Reply{PromptAnswer::Ok, "/home/u/login.bts", {}, {}}
                              : CScriptedPrompt::Reply{PromptAnswer::Cancel, {}, {}, {}});
        EXPECT_EQ(s.doc.RunScriptCommand(), chosen);
        // The dialog is shown, with its title, whether or not a file is chosen.
        EXPECT_EQ(s.prompt.Shown(), std::vector<std::string>{"file: Run Script"});
        // The chosen path reaches the runner flagged as a file and not as started by the host.
        EXPECT_EQ(runner.started, chosen ? std::vector<std::string>{"/home/u/login.bts (file)"} : std::vector<std::string>{});
    }
}

TEST(VT420Doc, ReconnectsOnlyAfterTheConnectionHasEnded)
{
    HangGuard guard("reconnect");
    RecordingRunner runner;
    SessionFixture s;
    s.doc.SetScriptRunner(&runner);
    s.doc.Settings().SetString(Setting::Script, "log me in");
    ASSERT_TRUE(s.Open(HOST_ECHO, {{Setting::LoginScript, 1}}));
    // Typed text must come back first, so the session is known to be connected before Reconnect is
    // tried.
    s.Type("before");
    ASSERT_TRUE(s.WaitIdle());
    // Kept to show that a refused Reconnect leaves the same transport in place.
    const CTransport* first = s.doc.Transport();

    EXPECT_FALSE(s.doc.CanReconnect());
    EXPECT_FALSE(s.doc.Reconnect());
    EXPECT_EQ(s.doc.Transport(), first);

    // Ends the connection without any question; only an ended connection can be reconnected.
    s.doc.Disconnect(false);
    EXPECT_TRUE(s.doc.CanReconnect());
    EXPECT_TRUE(s.doc.Reconnect());
    // Reconnect starts connecting at once, so right after the call the state is no longer Closed.
    EXPECT_NE(s.doc.ConnectionState(), TransportState::Closed);
    ASSERT_TRUE(s.RunUntil([&] { return s.view.Saw("connection Connecting"); }));
    // std::find gives end() for an event never seen, which is past every found one. A missing
    // "connection Closed" therefore fails the ordering check below.
    const auto ended = std::find(s.view.events.begin(), s.view.events.end(), "connection Closed");
    EXPECT_LT(ended, std::find(s.view.events.begin(), s.view.events.end(), "connection Connecting"));
    // The new connection runs the login script again, so the runner holds it twice.
    EXPECT_EQ(runner.started, (std::vector<std::string>{"log me in", "log me in"}));

    s.Type("after");   // the new connection works
    ASSERT_TRUE(s.WaitIdle());
    // find rather than equality, since the earlier echoed text may share the row.
    EXPECT_NE(s.Row(0).find("after"), std::string::npos) << s.Row(0);
}

// A session opened without connecting is not stuck: Reconnect connects it.
TEST(VT420Doc, ASessionOpenedWithoutConnectingConnectsOnReconnect)
{
    SessionFixture s;
    // Opened without connecting, the state is Idle; CanReconnect must accept that state as well as
    // an ended one.
    ASSERT_TRUE(s.Open(HOST_ECHO, {}, false));
    EXPECT_EQ(s.doc.ConnectionState(), TransportState::Idle);
    ASSERT_TRUE(s.doc.CanReconnect());
    ASSERT_TRUE(s.doc.Reconnect());
    s.Type("up");
    ASSERT_TRUE(s.WaitIdle());
    // Nothing was typed before, so the row holds exactly the echoed text.
    EXPECT_EQ(s.Row(0), "up");
}

// One disconnect scenario: answers are queued in the order the prompts appear, result is what
// Disconnect returns, shown is the expected prompt log, and after is the state left behind.
struct DisconnectCase {
    const char* name;
    bool stillConnecting;   // the open waits (until aborted)
    bool connectionEnded;   // disconnected before
    bool modified;
    bool ask;
    std::vector<PromptAnswer> answers;
    bool result;
    std::vector<std::string> shown;
    TransportState after;
};

TEST(VT420Doc, DisconnectAsksAboutRunningConnectionsAndChangedSettings)
{
    HangGuard guard("disconnect");
    using A = PromptAnswer;
    using S = TransportState;
    const std::string connected = Message(CVT420Doc::kAskDisconnect);
    const std::string connecting = Message(CVT420Doc::kAskAbortConnecting);
    const std::string save = Message(CVT420Doc::kAskSaveChanges);
    // Reading one row: "connected and modified, not saved" answers Yes to disconnecting and No to
    // saving. It expects true, both questions shown, Closed, and IsModified false afterwards. "No
    // is the default" queues nothing and must act as No. "ended and modified" asks only about
    // saving. "without asking" shows nothing, still closes, and also clears the modified flag.
    const DisconnectCase cases[] = {
        {"connected, No", false, false, false, true, {A::No}, false, {connected}, S::Connected},
        {"connected, No is the default", false, false, false, true, {}, false, {connected}, S::Connected},
        {"connected, Yes", false, false, false, true, {A::Yes}, true, {connected}, S::Closed},
        {"connected and modified, not saved", false, false, true, true, {A::Yes, A::No}, true, {connected, save}, S::Closed},
        {"connecting, No", true, false, false, true, {A::No}, false, {connecting}, S::Connecting},
        {"connecting, Yes", true, false, false, true, {A::Yes}, true, {connecting}, S::Closed},
        {"ended and modified", false, true, true, true, {A::No}, true, {save}, S::Closed},
        {"without asking", false, false, true, false, {}, true, {}, S::Closed},
    };
    for (const DisconnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFixture s;
        // Makes the test transport's open block until aborted, so the state stays Connecting for
        // the whole case.
        s.behaviour.openWaitsForAbort = c.stillConnecting;
        ASSERT_TRUE(s.Open(kTestHostType));
        (c.stillConnecting ? s.Test()->Opening() : s.Test()->Receiving()).Wait();
        if (c.connectionEnded)
            s.doc.Disconnect(false);
        if (c.modified)
            s.Edit([](CSettings& edited) { edited.SetString(Setting::UserID, "someone"); });
        // A modified flag set by anything other than this edit would make the expectations below
        // meaningless.
        ASSERT_EQ(s.doc.IsModified(), c.modified);
        for (PromptAnswer answer : c.answers)
            s.prompt.Queue(answer);

        EXPECT_EQ(s.doc.Disconnect(c.ask), c.result);
        EXPECT_EQ(s.prompt.Shown(), c.shown);
        EXPECT_EQ(s.doc.ConnectionState(), c.after);
        // Modified survives only a refused disconnect. Any disconnect that goes through clears the
        // flag, whether or not the settings were saved.
        EXPECT_EQ(s.doc.IsModified(), c.modified && !c.result);
        // Ends whatever the No cases left running before the fixture is destroyed.
        s.doc.Disconnect(false);
    }
}

struct SaveCase {
    const char* name;
    const char* fileName;   // in a scratch folder; null: the chosen file's folder does not exist
    std::vector<std::string> shown;
    bool saved;
};

// Saving on the way out asks for a file (a new session has none) and writes settings and key
// map there; a file that cannot be written is reported.
TEST(VT420Doc, DisconnectSavesChangedSettingsWhenAsked)
{
    HangGuard guard("save on disconnect");
    // mkdtemp replaces the XXXXXX in place and creates the folder, so the template must be a
    // writable array.
    char folderTemplate[] = "/tmp/brindlark-doc-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const SaveCase cases[] = {
        {"saved", "session.ZRN", {}, true},
        {"cannot be written", nullptr, {Message(CVT420Doc::kCannotSave)}, false},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null file name points into a subfolder that is never created, so writing there fails.
        const std::string path = folder + "/" + (c.fileName ? c.fileName : "missing/session.ZRN");
        SessionFixture s;
        ASSERT_TRUE(s.Open(HOST_ECHO));
        s.Type("up");   // delivered once connected
        ASSERT_TRUE(s.WaitIdle());
        // Only a modified session asks to save on the way out.
        s.Edit([](CSettings& edited) { edited.SetString(Setting::UserID, "someone"); });
        s.prompt.Queue(PromptAnswer::Yes);   // disconnect
        s.prompt.Queue(PromptAnswer::Yes);   // save
        // The Save As dialog's reply, since a new session has no path yet.
        s.prompt.Queue(CScriptedPrompt::Reply{PromptAnswer::Ok, path, {}, {}});

        // Disconnect returns true even when the save fails: the connection ends either way, and
        // the failure is reported as a message.
        EXPECT_TRUE(s.doc.Disconnect(true));
        std::vector<std::string> shown = {Message(CVT420Doc::kAskDisconnect), Message(CVT420Doc::kAskSaveChanges),
                                          "file: Save As"};
        shown.insert(shown.end(), c.shown.begin(), c.shown.end());
        EXPECT_EQ(s.prompt.Shown(), shown);
        // The document takes the path only after a successful write; a failed save leaves it
        // empty.
        EXPECT_EQ(s.doc.Path(), c.saved ? path : "");
        CSettings loaded;
        CKeyMap keyMap;
        // Loading the written file back shows the edited UserID survived. In the failed case no
        // file exists to load.
        EXPECT_EQ(CSessionFile::Load(path, loaded, keyMap) == CSessionFile::LoadResult::Loaded, c.saved);
        if (c.saved) {
            EXPECT_EQ(loaded.GetString(Setting::UserID), "someone");
        }
    }
    // Removes the scratch folder and every file the cases wrote.
    std::filesystem::remove_all(folder);
}

TEST(VT420Doc, Titles)
{
    SessionFixture s;
    // Before any connection exists, the title is just the text set.
    s.doc.SetTitle("work");
    EXPECT_EQ(s.doc.Title(), "work");
    ASSERT_TRUE(s.Open(HOST_ECHO, {}, false));
    // Once a connection is built, setting the title appends " : Connection to " and the host
    // type's name.
    s.doc.SetTitle("work");
    EXPECT_EQ(s.doc.Title(), "work : Connection to Echo");
    EXPECT_EQ(s.doc.FrameTitle(), "Echo - Secure Brindlark 4.1");

    // Cleared so that "title" can only come from the edit below.
    s.view.events.clear();
    s.Edit([](CSettings& edited) { edited.SetString(Setting::Title, "Mine"); });
    // The Title setting replaces the host name in the frame title.
    EXPECT_EQ(s.doc.FrameTitle(), "Mine - Secure Brindlark 4.1");
    EXPECT_TRUE(s.view.Saw("title"));

    SessionFixture fresh;
    // NewConnection builds the connection from the HostType setting, so it is set first. The
    // document names itself after that host type and tells the views.
    fresh.doc.Settings().SetInt(Setting::HostType, HOST_ECHO);
    ASSERT_TRUE(fresh.doc.NewConnection());
    EXPECT_EQ(fresh.doc.Title(), "New Connection to Echo");
    EXPECT_TRUE(fresh.view.Saw("title"));
}

// One settings edit, how many times the connection's Applied count should rise, and the flags the
// views should get.
struct SettingsCase {
    const char* name;
    std::function<void(CSettings&)> change;
    int connectionCalls;
    uint32_t flags;   // what the views are told; 0: nothing
};

// Changes made through the settings dialog mark the session modified; the views hear the
// change flags once, and the connection hears of changes of its own settings once.
TEST(VT420Doc, SettingsChangesReachTerminalViewsAndConnection)
{
    // Host name, Local, Port and Speed belong to the connection; two of them changed together
    // still give one Applied call and one notice. Flow control and the ssh user change neither the
    // connection nor the views. The history size tells the views history, layout and repaint
    // together in one notice.
    const SettingsCase cases[] = {
        {"host name", [](CSettings& e) { e.SetString(Setting::HostName, "far"); }, 1, CHANGE_CONNECTION},
        {"Local", [](CSettings& e) { e.SetInt(Setting::Local, 1); }, 1, CHANGE_CONNECTION},
        {"two connection settings",
         [](CSettings& e) {
             e.SetInt(Setting::Port, 3);
             e.SetInt(Setting::Speed, 5);
         },
         1, CHANGE_CONNECTION},
        {"flow control", [](CSettings& e) { e.SetInt(Setting::FlowControl, 1); }, 0, 0},
        {"ssh user", [](CSettings& e) { e.SetString(Setting::SshUser, "me"); }, 0, 0},
        {"history size", [](CSettings& e) { e.SetInt(Setting::SaveLines, 100); }, 0, CHANGE_HISTORY | CHANGE_LAYOUT | CHANGE_REPAINT},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFixture s;
        ASSERT_TRUE(s.Open(kTestHostType));
        // Cleared so that only the events caused by the edit are compared.
        s.view.events.clear();
        s.Edit(c.change);
        EXPECT_TRUE(s.doc.IsModified());
        EXPECT_EQ(s.Test()->Applied(), c.connectionCalls);
        // The views record a settings notice as "settings" followed by the flags in decimal.
        const std::vector<std::string> told = c.flags ? std::vector<std::string>{"settings " + std::to_string(c.flags)}
                                                      : std::vector<std::string>{};
        EXPECT_EQ(s.view.events, told);
    }
}

TEST(VT420Doc, ColumnsChangeRebuildsTheScreen)
{
    SessionFixture s;
    ASSERT_TRUE(s.Open(HOST_ECHO));
    s.Type("old text");
    ASSERT_TRUE(s.WaitIdle());
    // Rebuilding the screen for 132 columns drops the old text, so row 0 is empty.
    s.Edit([](CSettings& e) { e.SetInt(Setting::Columns, 132); });
    EXPECT_EQ(s.Row(0), "");
    // Column 130 needs a row at least 130 cells wide. An x there leaves 129 blank cells before it
    // on the row.
    s.Type("<ESC>[1;130Hx");
    ASSERT_TRUE(s.WaitIdle());
    EXPECT_EQ(s.Row(0), std::string(129, ' ') + "x");
}

struct NotificationCase {
    const char* typed;
    const char* told;
};

// What the I/O thread's deliveries tell the views, merged into one notice that the UI
// thread's main loop hands on.
TEST(VT420Doc, ViewsHearOfEachDeliveryOnTheUiThread)
{
    // "rows a b" names the first and last changed rows from 0. "abc" on row 1 gives rows 0 0. x on
    // row 5 and y on row 9 merge into rows 4 8. Line feeds at row 24 push lines into history,
    // which the views hear as "history".
    const NotificationCase cases[] = {
        {"abc", "rows 0 0"},
        {"<ESC>[5;1Hx<ESC>[9;1Hy", "rows 4 8"},
        {"<ESC>[24;1H<LF><LF>", "history"},
    };
    for (const NotificationCase& c : cases) {
        SCOPED_TRACE(c.typed);
        SessionFixture s;
        ASSERT_TRUE(s.Open(HOST_ECHO));
        // The cursor notice comes last in each merged notice, so seeing it means the whole notice
        // has been handed on.
        const auto toldCursor = [&s] { return s.view.Saw("cursor"); };
        s.Type("w");   // the first delivery repaints the whole fresh screen
        ASSERT_TRUE(s.RunUntil(toldCursor));
        s.view.events.clear();
        s.Type(c.typed);
        // RunUntil drives the UI thread's loop until the predicate holds, which is where the I/O
        // thread's deliveries reach the views.
        ASSERT_TRUE(s.RunUntil(toldCursor));
        EXPECT_TRUE(s.view.Saw(c.told));
        EXPECT_EQ(s.view.events.back(), "cursor");
        EXPECT_FALSE(s.view.calledOffUiThread);
    }
}

// Under a flood the views are told at most once per interval; a block put off that way
// reaches them when the input pauses, without waiting for more input.
TEST(VT420Doc, ABlockPutOffByThePaceReachesTheViewsWhenInputPauses)
{
    SessionFixture s;
    ASSERT_TRUE(s.Open(HOST_ECHO));
    s.Type("w");
    ASSERT_TRUE(s.RunUntil([&s] { return s.view.Saw("cursor"); }));
    s.view.events.clear();
    s.Type("<ESC>[3;1Hx");
    // The first block is told at once, because no notice has gone out since the events were
    // cleared.
    ASSERT_TRUE(s.RunUntil([&s] { return s.view.Saw("rows 2 2"); }));
    s.Type("<ESC>[7;1Hy");   // as a rule well within the interval since the last notice
    // No more input follows, so reaching "rows 6 6" shows that a put-off block is sent when the
    // input pauses.
    EXPECT_TRUE(s.RunUntil([&s] { return s.view.Saw("rows 6 6"); }));
}

// A bell from the host sounds through the first view, once for the bells delivered together,
// and not at all with "WarningBell" 0.
TEST(VT420Doc, HostBellSoundsThroughTheView)
{
    // WarningBell value and the bells the first view should count. Two ^G in one typed string give
    // a single bell because they are delivered together.
    const std::pair<int32_t, long> cases[] = {{1, 1}, {0, 0}};
    for (const auto& [warningBell, bells] : cases) {
        SCOPED_TRACE(warningBell);
        SessionFixture s;
        // A second view shows the bell goes only to the first one.
        RecordingView second;
        s.doc.AddView(second);
        ASSERT_TRUE(s.Open(HOST_ECHO, {{Setting::WarningBell, warningBell}}));
        s.Type("a^Gb^G");
        ASSERT_TRUE(s.RunUntil([&s] { return s.view.Saw("cursor"); }));
        EXPECT_EQ(std::count(s.view.events.begin(), s.view.events.end(), "bell"), bells);
        EXPECT_FALSE(second.Saw("bell"));
        EXPECT_FALSE(s.view.calledOffUiThread);
        // second goes out of scope before the fixture's document, so it is removed from the
        // document first.
        s.doc.RemoveView(second);
    }
}

// Records what happens to a transfer when its session ends.
class WatchedTransfer : public ITransfer {
public:
    // Keeps the document so Cancel can record the connection state at the moment of cancelling.
    WatchedTransfer(CVT420Doc& doc, std::vector<std::string>& log, bool finished)
        : m_doc(doc), m_log(log), m_finished(finished)
    {
    }
    ~WatchedTransfer() override { m_log.push_back("deleted"); }
    bool Finished() const override { return m_finished; }
    void Receive(const uint8_t*, size_t) override {}
    // The logged state shows whether the transfer was cancelled before or after the connection
    // ended.
    void Cancel() override { m_log.push_back(std::string("cancelled while ") + TransportStateName(m_doc.ConnectionState())); }

private:
    CVT420Doc& m_doc;
    std::vector<std::string>& m_log;
    // What Finished reports; an unfinished transfer is the one the document must cancel.
    const bool m_finished;
};

// Whether the transfer is finished, and the log its cancel and destruction must leave, in order.
struct EndCase {
    bool transferFinished;
    std::vector<std::string> log;
};

// The end of a session cancels an unfinished transfer while the connection is still up, then
// ends the connection; the views are not told of it afterwards.
TEST(VT420Doc, EndingTheSessionCancelsTheTransferFirst)
{
    HangGuard guard("end of a session");
    const EndCase cases[] = {
        {false, {"cancelled while Connected", "deleted"}},
        {true, {"deleted"}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.transferFinished ? "finished" : "running");
        std::vector<std::string> log;
        CUiDispatcher ui;
        CScriptedPrompt prompt;
        RecordingView view;
        const CTestTransport::Behaviour behaviour;
        // Built directly rather than through the fixture, so the test controls the moment the
        // document is destroyed.
        auto doc = std::make_unique<CVT420Doc>(ui, prompt, TestTransports(behaviour));
        doc->AddView(view);
        doc->Settings().SetInt(Setting::HostType, kTestHostType);
        ASSERT_TRUE(doc->Create(true));
        // Waits until the test transport is receiving, so the state is Connected when the session
        // ends. The reference dynamic_cast throws if the transport is of another type.
        dynamic_cast<CTestTransport&>(*doc->Transport()).Receiving().Wait();
        // The document takes ownership; destroying the document must delete the transfer, which
        // logs "deleted".
        doc->SetTransfer(std::make_unique<WatchedTransfer>(*doc, log, c.transferFinished));

        // Destroying the document ends the session. An unfinished transfer is cancelled while the
        // state is still Connected and deleted afterwards; a finished one is only deleted.
        doc.reset();
        EXPECT_EQ(log, c.log);
        // Running the dispatcher with no wait must find nothing to run, and the view must not have
        // been told of the closed connection.
        EXPECT_FALSE(ui.RunPending(std::chrono::milliseconds(0)));
        EXPECT_FALSE(view.Saw("connection Closed"));
    }
}

} // namespace
