// Scripts in a loopback session: the `term` and `sys` objects, file objects, error reports,
// the sources scripts come from, several scripts at once, and scripts that are still
// blocked when their session ends.

#include "HangGuard.h"
#include "SessionFixture.h"
#include "TempFolder.h"

#include "platform/MessageBoxStyle.h"
#include "script/CScriptList.h"
#include "session/IMainWindow.h"
#include "session/CCapture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace {

using Messages = std::vector<std::string>;

std::string ErrorMessage(int line, const std::string& rest)
{
    return "message: Script Error:\n\n<No Name> (Line " + std::to_string(line) + ") : " + rest;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps "\n" as written, so file contents compare byte for byte. If the file
    // cannot be opened, nothing is copied and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A loopback session whose test thread is the UI thread.
struct ScriptSession : SessionFixture {
    // Each session opens at construction, so tests start connected. A test such as the host-script
    // test passes integer settings here, for example {{Setting::HostScript, 1}}.
    explicit ScriptSession(const TerminalFixture::IntSettings& ints = {}) { Open(HOST_ECHO, ints); }

    // Starts the scripts, then serves their calls until none runs; false when one never ended.
    bool Run(std::initializer_list<std::string_view> scripts)
    {
        // All scripts start before any call is served, so they run side by side. The first false
        // makes the string script text; the script-sources test passes true with a file path
        // instead.
        for (std::string_view script : scripts)
            doc.StartScript(script, false, false);
        // A script that never ends makes this return false, which the callers turn into a failed
        // ASSERT_TRUE.
        return RunUntil([this] { return !doc.Scripts().AnyRunning(); });
    }

    // Bytes shown as if received, once the terminal has them.
    void Show(std::string_view bytes)
    {
        // The bytes enter the receive path directly, so nothing goes through the host's echo.
        doc.Transport()->InjectLocal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // Waiting here means a script started next reads a screen that already holds the bytes. A
        // failed ASSERT only leaves this helper.
        ASSERT_TRUE(WaitIdle());
    }

    // Entries are in the order shown, each prefixed by its kind: "message: ", "input: " or "file:
    // ".
    const Messages& Shown() const { return prompt.Shown(); }
};

struct ScriptCase {
    const char* name;
    const char* script;
    Messages shown;
};

TEST(ScriptRuntime, ScriptsTalkToTheirSession)
{
    HangGuard guard("scripts talking to the session");
    const ScriptCase cases[] = {
        {"WaitFindsTheEchoedPrompt", "term.Send('Password:abc'); sys.MessageBox(term.Wait('word:|WORD:'));",
         {"message: word:"}},
        {"ErrorReport", "x = 1;\r\nterm.Frobnicate();",
         {ErrorMessage(2, "E1051 Invalid method name: \"Frobnicate\"")}},
        {"UnknownSysMethod", "sys.Frob();", {ErrorMessage(1, "E1051 Invalid method name: \"Frob\"")}},
        {"SettingsByName", "sys.MessageBox('' + term.Columns + ',' + term.LocalEcho + ',' + term.Title);",
         {"message: 80,0,"}},
        {"SettingElement", "term.TabList[8] = 0; sys.MessageBox('' + term.TabList[8] + term.TabList[16]);",
         {"message: 01"}},
        {"CursorIsReadOnly", "term.CursorRow = 1;",
         {ErrorMessage(1, "E1081 Cannot set property: invalid name or index: \"CursorRow\"")}},
        {"HostScriptCannotBeSet", "term.HostScript = 1;",
         {ErrorMessage(1, "E1081 Cannot set property: invalid name or index: \"HostScript\"")}},
        {"UnknownProperty", "x = term.NoSuch;",
         {ErrorMessage(1, "E1081 Cannot set property: invalid name or index: \"NoSuch\"")}},
        {"ScreenBeyondTheColumns", "term.Screen(1, 100, 1, 132);",
         {ErrorMessage(1, "E1092 Invalid parameter(s): \"Screen\"")}},
        {"ScreenBottomAboveTop", "term.Screen(2, 1, 1, 1);", {ErrorMessage(1, "E1092 Invalid parameter(s): \"Screen\"")}},
        {"ColumnsResizeAtOnce", "term.Columns = 132; sys.MessageBox('[' + term.Screen(1, 131, 1, 132) + ']');",
         {"message: [  ]"}},
        {"GetBelowOne", "term.Get(0);", {ErrorMessage(1, "E1082 term.Get: invalid length")}},
        {"StringMethods", "s = 'Hello'; sys.MessageBox(s.MakeUpper() + s.Find('l') + s.Mid(1, 3) + s);",
         {"message: HELLO2ellHello"}},
        {"CallbackSeesEachByte", "s = ''; function f(c) { s = s + c; } term.Send('ab end'); term.Wait('end', 0, f); "
                                 "sys.MessageBox(s);",
         {"message: ab end"}},
        {"BlockingCallInACallback", "function f(c) { sys.Sleep(1); } term.Send('x'); term.Wait('x', 0, f);",
         {ErrorMessage(1, "E1085 Cannot wait inside a Wait callback: \"Sleep\"")}},
        {"ErrorInACallbackEndsTheScript",
         "function f(c) { q = nothing; } term.Send('x'); term.Wait('x', 0, f); sys.MessageBox('not reached');",
         {ErrorMessage(1, "E1053 Variable not found")}},
        {"CallbackMustBeAFunction", "term.Wait('x', 0, 'f');", {ErrorMessage(1, "E1021 Incompatible parameter type")}},
        {"UseTemplateIsAccepted", "term.UseTemplate('any', 1); sys.MessageBox('ok');", {"message: ok"}},
        {"SysPropertiesDoNothing", "sys.Anything = 1; sys.MessageBox('ok');", {"message: ok"}},
        {"OpenFileFails", "sys.OpenFile('/nonexistent/folder/file', 'r');",
         {ErrorMessage(1, "E1090 Cannot open file: \"/nonexistent/folder/file\"")}},
        {"ImplicitWaitAndSend", "send('abc'); sys.MessageBox(wait('bc'));", {"message: bc"}},
        {"InputBoxCancelled", "sys.MessageBox('[' + sys.InputBox('Name?', 'preset') + ']');",
         {"input: Name?", "message: []"}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session for each case keeps one case's settings changes and error reports out of
        // the next.
        ScriptSession s;
        ASSERT_TRUE(s.Run({c.script}));
        EXPECT_EQ(s.Shown(), c.shown);
    }
}

TEST(ScriptRuntime, TimeoutReturnsNothingOnTime)
{
    HangGuard guard("wait with a timeout");
    ScriptSession s;
    const auto start = std::chrono::steady_clock::now();
    // Wait's second argument is in seconds. The 1990 ms lower bound allows for clock granularity,
    // and the 60 s upper bound only catches a hang.
    ASSERT_TRUE(s.Run({"sys.MessageBox('[' + term.Wait('never', 2) + ']');"}));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(s.Shown(), Messages{"message: []"});
    EXPECT_GE(elapsed, std::chrono::milliseconds(1990));
    EXPECT_LT(elapsed, std::chrono::seconds(60));
}

TEST(ScriptRuntime, TwoScriptsBothSeeEveryByte)
{
    HangGuard guard("two scripts");
    ScriptSession s;
    // Each script's callback collects every byte up to the end mark.
    const char* script = "s = ''; function f(c) { s = s + c; } term.Wait('end.', 0, f); sys.MessageBox(s);";
    // Both scripts are waiting before any byte is typed. Two identical messages then show that
    // every received byte reaches each script, not only one of them.
    s.doc.StartScript(script, false, false);
    s.doc.StartScript(script, false, false);
    s.Type("one two end.");
    ASSERT_TRUE(s.RunUntil([&s] { return !s.doc.Scripts().AnyRunning(); }));
    EXPECT_EQ(s.Shown(), (Messages{"message: one two end.", "message: one two end."}));
}

TEST(ScriptRuntime, ScreenAndCursorShowTheDisplayedPage)
{
    HangGuard guard("screen");
    ScriptSession s;
    // The cursor is left after "ghijkl" on the second row.
    s.Show("abcdef\r\nghijkl");
    ASSERT_TRUE(s.Run({"sys.MessageBox(term.Screen(1, 1, 2, 3)); sys.MessageBox('' + term.CursorRow + ',' + "
                       "term.CursorCol);"}));
    // Screen rows are joined with "\n\r". CursorRow and CursorCol come out as 1,6 for the second
    // row after six characters, so they count from 0 while Screen counts from 1.
    EXPECT_EQ(s.Shown(), (Messages{"message: abc\n\rghi", "message: 1,6"}));
}

TEST(ScriptRuntime, SendLocalAndClearChangeTheScreen)
{
    HangGuard guard("send local and clear");
    ScriptSession s;
    ASSERT_TRUE(s.Run({"term.SendLocal('hello');"}));
    // The script's output reaches the terminal separately from the script ending, so the test
    // waits for idle before reading the row.
    ASSERT_TRUE(s.WaitIdle());
    EXPECT_EQ(s.Row(0), "hello");
    ASSERT_TRUE(s.Run({"term.Clear();"}));
    ASSERT_TRUE(s.WaitIdle());
    EXPECT_EQ(s.Row(0), "");
    EXPECT_EQ(s.doc.Terminal().CursorColumn(), 0);
}

TEST(ScriptRuntime, DisconnectEndsTheConnectionWithoutAsking)
{
    HangGuard guard("disconnect");
    ScriptSession s;
    ASSERT_TRUE(s.Run({"term.SendBreak(); term.Disconnect(); sys.MessageBox('done');"}));
    // The connection may close after the script has ended, so the loop is served until the state
    // is Closed. Only "done" is shown, so no question was asked.
    ASSERT_TRUE(s.RunUntil([&s] { return s.doc.ConnectionState() == TransportState::Closed; }));
    EXPECT_EQ(s.Shown(), Messages{"message: done"});
}

struct MessageBoxCase {
    int32_t style;
    // No reply is queued, so the scripted prompt answers with the style's default button.
    int32_t pressed;   // the default button's code
};

TEST(ScriptRuntime, MessageBoxAnswersWithTheCodeOfTheButton)
{
    HangGuard guard("message box codes");
    const MessageBoxCase cases[] = {
        {0, IDOK},         {1, IDOK},      {0x101, IDCANCEL}, {2, IDABORT},  {0x202, IDIGNORE},  {3, IDYES},
        {0x203, IDCANCEL}, {4, IDYES},     {0x104, IDNO},     {5, IDRETRY},  {0x105, IDCANCEL},  {0x10, IDOK},
        {0x300, IDOK},     {6, IDCANCEL},  {0x206, IDCONTINUE},
    };
    for (const MessageBoxCase& c : cases) {
        SCOPED_TRACE(c.style);
        ScriptSession s;
        // The outer MessageBox shows the inner box's return code, so two messages are expected.
        ASSERT_TRUE(s.Run({"sys.MessageBox('' + sys.MessageBox('q', 'Caption', " + std::to_string(c.style) + "));"}));
        EXPECT_EQ(s.Shown(), (Messages{"message: q", "message: " + std::to_string(c.pressed)}));
    }
}

TEST(ScriptRuntime, InputBoxGivesTheTypedText)
{
    HangGuard guard("input box");
    ScriptSession s;
    // The queued Ok reply supplies the typed text. Without it, as in InputBoxCancelled, the result
    // is empty and the preset is not returned.
    s.prompt.Queue(CScriptedPrompt::Reply{PromptAnswer::Ok, "typed", {}, {}});
    ASSERT_TRUE(s.Run({"sys.MessageBox(sys.InputBox('Name?', 'preset', 1));"}));
    EXPECT_EQ(s.Shown(), (Messages{"input: Name?", "message: typed"}));
}

TEST(ScriptRuntime, FormatDateUsesTheLocalTime)
{
    HangGuard guard("format date");
    ScriptSession s;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ASSERT_TRUE(s.Run({"sys.MessageBox(sys.FormatDate('%Y')); sys.MessageBox('' + sys.FormatDate().Length);"}));
    ASSERT_EQ(s.Shown().size(), 2u);
    // The year may turn while the script runs.
    const int year = std::stoi(s.Shown()[0].substr(std::string("message: ").size()));
    EXPECT_GE(year, local.tm_year + 1900);
    EXPECT_LE(year, local.tm_year + 1901);
    // FormatDate with no format must give some text, so its length is not 0.
    EXPECT_NE(s.Shown()[1], "message: 0");
}

TEST(ScriptRuntime, FileObjectsWriteAndRead)
{
    HangGuard guard("files");
    TempFolder folder;
    const std::string path = folder / "notes.txt";
    ScriptSession s;
    // "<LF>" in the script text is written to the file as "\n".
    ASSERT_TRUE(s.Run({"f = sys.OpenFile('" + path + "', 'w'); f.Write('line1<LF>line2<LF>'); f.Close();"
                       "f = sys.OpenFile('" + path + "', 'r'); a = f.ReadLine(); b = f.Read(3); c = f.ReadLine();"
                       "d = f.ReadLine(); f.Close(); sys.MessageBox(a + '|' + b + '|' + c + '|' + d); f.Read(1);"}));
    EXPECT_EQ(ReadFile(path), "line1\nline2\n");
    // Traced step by step: ReadLine keeps its "\n" and gives "line1\n". Read(3) gives "lin", the
    // next ReadLine gives the rest "e2\n", and ReadLine at end of file gives "". The Read after
    // Close raises E1084, and that error follows the message.
    EXPECT_EQ(s.Shown(), (Messages{"message: line1\n|lin|e2\n|", ErrorMessage(1, "E1084 File is not open: \"Read\"")}));
}

TEST(ScriptRuntime, AFileStillOpenIsClosedWhenTheScriptEnds)
{
    HangGuard guard("files closed at the end");
    TempFolder folder;
    const std::string path = folder / "open.txt";
    ScriptSession s;
    ASSERT_TRUE(s.Run({"f = sys.OpenFile('" + path + "', 'w'); f.Write('kept');"}));
    // The script ends without Close, yet the text is already in the file once Run returns.
    EXPECT_EQ(ReadFile(path), "kept");
}

TEST(ScriptRuntime, MapKeySetsTheSessionsKeyMap)
{
    HangGuard guard("map key");
    ScriptSession s;
    // Modifier 2 is read back as Ctrl, 0 as none and 4 as Shift. "<CR>" is stored as "\r". Key 0
    // is refused with E1092, and the three earlier mappings still hold.
    ASSERT_TRUE(s.Run({"term.MapKey(112, 2, 254, 'Window:Hold Screen'); term.MapKey(113, 0, 5); "
                       "term.MapKey(114, 4, 241, 'ab<CR>'); term.MapKey(0, 0, 5);"}));
    EXPECT_EQ(s.doc.KeyMap().Lookup(112, KEYMOD_CTRL), (KeyAction{254, "Window:Hold Screen"}));
    EXPECT_EQ(s.doc.KeyMap().Lookup(113, KEYMOD_NONE), (KeyAction{5, ""}));
    EXPECT_EQ(s.doc.KeyMap().Lookup(114, KEYMOD_SHIFT), (KeyAction{241, "ab\r"}));
    EXPECT_EQ(s.Shown(), Messages{ErrorMessage(1, "E1092 Invalid parameter(s): \"MapKey\"")});
}

// A main window with one menu command, "Window:Hold Screen" (number 7).
class TestWindow : public IMainWindow {
public:
    // Any other path gives -1, which the DoMenu test reports as "menu item not found".
    int FindMenuCommand(std::string_view path) const override { return path == "Window:Hold Screen" ? 7 : -1; }
    void RunMenuCommand(int command) override { done.push_back("command " + std::to_string(command)); }
    void OpenSessionFile(const std::string& path) override { done.push_back("open " + path); }

    // Calls are recorded in the order they arrive, so the test can check both kind and order.
    std::vector<std::string> done;
};

TEST(ScriptRuntime, MenuCommandsAndSessionFilesGoToTheMainWindow)
{
    HangGuard guard("main window");
    TestWindow window;
    ScriptSession s;
    s.doc.SetMainWindow(&window);
    ASSERT_TRUE(s.Run({"term.DoMenu('Window:Hold Screen'); sys.LoadSession('/tmp/other.ZRN'); term.DoMenu('Nope');"}));
    // The window's calls may come after the script has ended, so the loop is served until both are
    // recorded.
    ASSERT_TRUE(s.RunUntil([&window] { return window.done.size() == 2; }));
    EXPECT_EQ(window.done, (std::vector<std::string>{"command 7", "open /tmp/other.ZRN"}));
    EXPECT_EQ(s.Shown(), Messages{ErrorMessage(1, "E1083 term.DoMenu: menu item not found: \"Nope\"")});
}

TEST(ScriptRuntime, CaptureStartsAndStops)
{
    HangGuard guard("capture");
    TempFolder folder;
    const std::string path = folder / "capture.txt";
    ScriptSession s;
    // The capture is attached only while the connection is closed, then the session reconnects.
    s.doc.Disconnect(false);
    CCapture capture(s.doc.Settings());
    s.doc.SetCapture(&capture);
    ASSERT_TRUE(s.doc.Reconnect());
    ASSERT_TRUE(s.Run({"term.Capture('" + path + "');"}));
    // term.Capture with a path starts capturing and term.Capture() with none stops it. Only bytes
    // shown in between reach the file.
    s.Show("captured");
    ASSERT_TRUE(s.Run({"term.Capture();"}));
    s.Show("not captured");
    EXPECT_EQ(ReadFile(path), "captured");
    // capture is declared after s and so is destroyed first. Detaching it here leaves the session
    // no pointer to it.
    s.doc.Disconnect(false);
    s.doc.SetCapture(nullptr);
}

struct ProtectedCase {
    int32_t hostScript;
    bool byHost;
    Messages shown;
};

// A script the host starts with a device control string may run commands only while
// "HostScript" is 1; scripts from elsewhere always may.
TEST(ScriptRuntime, HostStartedScriptsRunCommandsOnlyWhenAllowed)
{
    HangGuard guard("host-started scripts");
    const Messages refused = {ErrorMessage(1, "E1091 Protected script function disabled: \"System\"")};
    const ProtectedCase cases[] = {
        {0, true, refused},
        {1, true, {"message: status 7"}},
        {0, false, {"message: status 7"}},
    };
    const std::string script = "sys.MessageBox('status ' + sys.System('exit 7'));";
    for (const ProtectedCase& c : cases) {
        // The trace names the HostScript value and whether the host started the script.
        SCOPED_TRACE(testing::Message() << "HostScript " << c.hostScript << (c.byHost ? ", by the host" : ""));
        ScriptSession s({{Setting::HostScript, c.hostScript}});
        if (c.byHost)
            s.Show("\x1bP$t" + script + "\x1b\\");
        else
            s.doc.StartScript(script, false, false);
        // Waiting for a message too matters here. A host-started script begins only once the
        // terminal has parsed it, so "none running" alone could be true before it starts. Its
        // System call returns the exit status, 7.
        ASSERT_TRUE(s.RunUntil([&s] { return !s.Shown().empty() && !s.doc.Scripts().AnyRunning(); }));
        EXPECT_EQ(s.Shown(), c.shown);
    }
}

// Opening a file or capturing into a named one could read or replace the user's files.
TEST(ScriptRuntime, HostStartedScriptMayNotOpenOrCaptureFiles)
{
    HangGuard guard("host-started file");
    const std::pair<const char*, const char*> cases[] = {
        {"sys.OpenFile('/tmp/x', 'w');", "OpenFile"},
        {"term.Capture('/tmp/x');", "Capture"},
    };
    for (const auto& [script, method] : cases) {
        ScriptSession s;
        // The session keeps its default settings, under which both calls are refused with E1091.
        s.Show(std::string("\x1bP$t") + script + "\x1b\\");
        ASSERT_TRUE(s.RunUntil([&s] { return !s.Shown().empty(); }));
        EXPECT_EQ(s.Shown(), Messages{ErrorMessage(1, std::string("E1091 Protected script function disabled: \"") + method + "\"")});
    }
}

TEST(ScriptRuntime, ScriptsComeFromFilesTheLoginScriptAndTheRunScriptCommand)
{
    HangGuard guard("script sources");
    TempFolder folder;
    const std::string file = folder / "hello.bts";
    std::ofstream(file) << "sys.MessageBox('from file');\r\nterm.Nope();";

    ScriptSession s;
    // true makes the string a file path. The missing file reports "Cannot load script file."
    // before the good file's message.
    s.doc.StartScript(file, true, false);
    s.doc.StartScript(folder / "missing.bts", true, false);
    ASSERT_TRUE(s.RunUntil([&s] { return s.Shown().size() == 3 && !s.doc.Scripts().AnyRunning(); }));
    EXPECT_EQ(s.Shown(), (Messages{"message: Cannot load script file.", "message: from file",
                                   "message: Script Error:\n\n" + file + " (Line 2) : E1051 Invalid method name: \"Nope\""}));
    // The load failure and the "Nope" error are counted separately.
    EXPECT_EQ(s.doc.Scripts().Errors(), 2);   // the file that did not load counts as a failed script

    ScriptSession command;
    command.prompt.Queue(CScriptedPrompt::Reply{PromptAnswer::Ok, file, {}, {}});
    // The command first asks for a file ("file: Run Script"), and the queued reply names the
    // script file. The script's error report is the third entry awaited.
    ASSERT_TRUE(command.doc.RunScriptCommand());
    ASSERT_TRUE(command.RunUntil([&command] { return command.Shown().size() == 3; }));
    EXPECT_EQ(command.Shown()[0], "file: Run Script");
    EXPECT_EQ(command.Shown()[1], "message: from file");

    // A bare SessionFixture is used because the Script and UserID settings must be set before
    // Open. With LoginScript 1, the Script text runs on opening and term.UserID reads the UserID
    // setting.
    SessionFixture login;
    login.doc.Settings().SetString(Setting::Script, "sys.MessageBox('logging in as ' + term.UserID);");
    login.doc.Settings().SetString(Setting::UserID, "alice");
    ASSERT_TRUE(login.Open(HOST_ECHO, {{Setting::LoginScript, 1}}));
    ASSERT_TRUE(login.RunUntil([&login] { return !login.prompt.Shown().empty(); }));
    EXPECT_EQ(login.prompt.Shown(), Messages{"message: logging in as alice"});
}

// However a script is blocked when its session ends, the session's end ends it: the
// blocking call returns and the thread is joined.
TEST(ScriptRuntime, ClosingTheSessionEndsBlockedScripts)
{
    const char* blocked[] = {
        "term.Wait('never');",
        "term.Get(5);",
        "sys.Sleep(600000);",
        "sys.System('sleep 600');",
        "sys.MessageBox('never answered');",
        "sys.InputBox('never answered');",
        "function f(c) { sys.MessageBox('in callback'); } term.Send('x'); term.Wait('never', 0, f);",
        "while (1) { x = 1; }",
    };
    for (const char* script : blocked) {
        SCOPED_TRACE(script);
        HangGuard guard(std::string("closing the session of ") + script);
        // Held by pointer so that reset() can destroy the session while the script is still
        // blocked. The HangGuard reports any case whose destruction does not return.
        auto s = std::make_unique<ScriptSession>();
        // The first message box is answered; the script then reaches its blocking call.
        s->doc.StartScript(std::string("sys.MessageBox('ready'); ") + script, false, false);
        // The "ready" box being shown means the script has started and passed its first call
        // before the session is destroyed.
        ASSERT_TRUE(s->RunUntil([&s] { return !s->Shown().empty(); }));
        s.reset();
    }
}

} // namespace
