#pragma once
// One started script: its interpreter with the `term` and `sys` objects, its receive side
// and its worker thread.
//
// Threads: the owner (the session's script list) creates, starts, stops and destroys it, on
// any thread; the worker thread runs the script; the session's receiving thread offers the
// received bytes. A script ends when its text ends, by `return`, by an error (reported in a
// message box) or when it is stopped: Stop sets the stop event, which ends the run before
// its next statement and makes every blocking call of the runtime return (Wait, Get, Sleep,
// dialogs, commands, sounds). The thread is never killed: the destructor stops the script
// and joins its thread.
//
// What the runtime objects do to the session runs on the UI thread (OnUiThread): it is posted
// and waited for together with the stop event, so that it never keeps the script from
// ending. Script code, `Wait` callbacks included, runs on the worker thread only: the
// receiving thread never runs it, so no script can hold up the connection.

#include "platform/CEvent.h"
#include "script/CScriptInterpreter.h"
#include "script/CScriptMatcher.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class IScriptSession;

class CScript {
public:
    static constexpr const char* kNoName = "<No Name>";

    enum class State { Loaded, Running, Finished };

    // `name` is the file path, or kNoName for script text. `errors` counts the scripts of the
    // session that ended with an error.
    CScript(std::string name, std::string text, bool hostStarted, std::shared_ptr<IScriptSession> session,
            std::atomic<int>& errors);
    ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Puts `term` and `sys` into the global scope and starts the worker thread; only once.
    // Throws std::system_error when the system refuses the thread; the script is finished.
    void Start();
    // Any thread.
    void Stop();
    State GetState() const { return m_state.load(); }
    // Set when the run has ended and the runtime objects are freed.
    CEvent& FinishedEvent() { return m_finished; }

    // The receiving thread: bytes received by the session.
    void Receive(const uint8_t* bytes, size_t n);

    // For the runtime objects.
    bool HostStarted() const { return m_hostStarted; }
    // Refuses (error 1091) a method that a script started by the host may call only while
    // "HostScript" is 1: running programs, opening files, writing files.
    void CheckProtected(std::string_view name);
    CScriptMatcher& Matcher() { return m_matcher; }
    CEvent& StopEvent() { return m_stop; }
    // Whether a `Wait` callback of this script is running; blocking calls are refused then.
    bool InCallback() const { return m_inCallback.load(); }
    // The callback of a `Wait`: calls the script function with a one-character string.
    CScriptMatcher::Callback MakeCallback(ScriptFunction& function);

    using SessionAction = std::function<CScriptValue(IScriptSession&)>;
    // Runs `action` on the UI thread and gives its result; its script errors are thrown here.
    // Throws ScriptStopped when the script is stopped first. The action must hold copies of
    // what it uses: a stopped script stops waiting for it.
    CScriptValue OnUiThread(SessionAction action);

private:
    void Run();
    void Report(const std::string& text);
    bool OnOwnThread() const { return std::this_thread::get_id() == m_threadId.load(); }

    const bool m_hostStarted;
    const std::shared_ptr<IScriptSession> m_session;
    std::atomic<int>& m_errors;
    std::atomic<State> m_state{State::Loaded};
    std::atomic<bool> m_inCallback{false};
    CEvent m_stop{CEvent::Mode::Manual};
    CEvent m_finished{CEvent::Mode::Manual};
    CScriptMatcher m_matcher{m_stop};
    std::mutex m_interpreterMutex;   // guards m_interpreter against Stop while the run frees it
    std::unique_ptr<CScriptInterpreter> m_interpreter;
    std::atomic<std::thread::id> m_threadId{};
    std::thread m_thread;
};
