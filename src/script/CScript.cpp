#include "script/CScript.h"

#include "platform/CStateLock.h"
#include "platform/CUiDispatcher.h"
#include "platform/IUserPrompt.h"
#include "script/CSysObject.h"
#include "script/CTermObject.h"
#include "script/IScriptSession.h"
#include "settings/CSettings.h"

#include <exception>

namespace {

// Sets a flag for its lifetime.
class FlagScope {
public:
    explicit FlagScope(std::atomic<bool>& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    std::atomic<bool>& m_flag;
};

// An action posted to the UI thread and what came of it.
struct UiRequest {
    CEvent done{CEvent::Mode::Manual};
    CScriptValue result;
    std::exception_ptr error;
};

// Runs the action on the UI thread, whose calls must not throw.
void Perform(const CScript::SessionAction& action, IScriptSession& session, UiRequest& request)
{
    try {
        request.result = action(session);
    } catch (...) {
        request.error = std::current_exception();
    }
}

CScriptValue Outcome(UiRequest& request)
{
    if (request.error)
        std::rethrow_exception(request.error);
    return std::move(request.result);
}

} // namespace

CScript::CScript(std::string name, std::string text, bool hostStarted, std::shared_ptr<IScriptSession> session,
                 std::atomic<int>& errors)
    : m_hostStarted(hostStarted), m_session(std::move(session)), m_errors(errors),
      m_interpreter(std::make_unique<CScriptInterpreter>())
{
    m_interpreter->Load(std::move(name), std::move(text));
}

CScript::~CScript()
{
    Stop();
    if (m_thread.joinable())
        m_thread.join();
}

void CScript::Start()
{
    State loaded = State::Loaded;
    if (!m_state.compare_exchange_strong(loaded, State::Running))
        return;
    m_interpreter->SetGlobal("term", CScriptValue(std::make_shared<CTermObject>(*this)));
    m_interpreter->SetGlobal("sys", CScriptValue(std::make_shared<CSysObject>(*this)));
    try {
        m_thread = std::thread(&CScript::Run, this);
    } catch (...) {
        m_state = State::Finished;
        m_finished.Set();
        throw;
    }
}

void CScript::Stop()
{
    m_stop.Set();
    std::lock_guard lock(m_interpreterMutex);
    if (m_interpreter)
        m_interpreter->RequestStop();
}

void CScript::Run()
{
    m_threadId = std::this_thread::get_id();
    try {
        m_interpreter->Run();
    } catch (const CScriptException& error) {
        Report(FormatScriptError(error));
        ++m_errors;
    } catch (const std::exception& error) {
        // The system refused something a call needed (an event, a thread).
        Report(std::string("Script Error:\n\n") + error.what());
        ++m_errors;
    }
    // Frees the runtime objects, closing the open files.
    std::unique_ptr<CScriptInterpreter> ended;
    {
        std::lock_guard lock(m_interpreterMutex);
        ended = std::move(m_interpreter);
    }
    ended.reset();
    m_state = State::Finished;
    m_finished.Set();
}

// Never throws: a report that cannot be shown (the session is ending, or the system refuses
// what showing it takes) is dropped.
void CScript::Report(const std::string& text)
{
    try {
        OnUiThread([text](IScriptSession& session) {
            session.Prompt().Message(text, PromptButtons::Ok, PromptAnswer::Ok);
            return CScriptValue();
        });
    } catch (...) {
    }
}

void CScript::Receive(const uint8_t* bytes, size_t n)
{
    if (GetState() == State::Running)
        m_matcher.Receive(bytes, n);
}

CScriptMatcher::Callback CScript::MakeCallback(ScriptFunction& function)
{
    return [this, &function](uint8_t b) {
        const FlagScope inCallback(m_inCallback);
        const CScriptValue character(std::string(1, static_cast<char>(b)));
        m_interpreter->CallFunction(function, std::span(&character, 1));
    };
}

CScriptValue CScript::OnUiThread(SessionAction action)
{
    CUiDispatcher& ui = m_session->Ui();
    auto request = std::make_shared<UiRequest>();
    if (!OnOwnThread()) {
        ui.Call([&] { Perform(action, *m_session, *request); });
        return Outcome(*request);
    }
    // The action runs only while the session still exists: it may come after the script
    // stopped waiting for it.
    ui.Post(this, [request, action = std::move(action), session = std::weak_ptr(m_session)] {
        if (const std::shared_ptr<IScriptSession> alive = session.lock())
            Perform(action, *alive, *request);
        request->done.Set();
    });
    if (CEvent::WaitAny({&request->done, &m_stop}) != 0) {
        ui.CancelPosted(this);
        throw ScriptStopped();
    }
    return Outcome(*request);
}

void CScript::CheckProtected(std::string_view name)
{
    if (!m_hostStarted)
        return;
    const CScriptValue allowed = OnUiThread([](IScriptSession& session) {
        const std::lock_guard lock(session.StateLock());
        return CScriptValue(session.Settings().GetInt(Setting::HostScript));
    });
    if (allowed.ToNumber() == 0)
        throw CScriptException(ScriptError::ProtectedFunction, std::string(name));
}
