#include "script/CScriptList.h"

#include "platform/CUiDispatcher.h"
#include "platform/IUserPrompt.h"
#include "platform/RegularFile.h"
#include "script/CScript.h"
#include "script/IScriptSession.h"
#include "script/ScriptLimits.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace {

// The file's bytes as they are; nullopt when it is not a regular file of bounded size or
// cannot be read.
std::optional<std::string> ReadScriptFile(const std::string& path)
{
    std::string text;
    if (!ReadRegularFile(path, ScriptLimits::kMaxScriptFileBytes, text))
        return std::nullopt;
    return text;
}

} // namespace

CScriptList::CScriptList(std::shared_ptr<IScriptSession> session) : m_session(std::move(session))
{
}

CScriptList::~CScriptList()
{
    EndAll();
    m_session->Ui().CancelPosted(this);
}

void CScriptList::StartScript(std::string_view text, bool isFile, bool startedByHost)
{
    std::string name = CScript::kNoName;
    std::optional<std::string> content(text);
    if (isFile) {
        name = std::string(text);
        content = ReadScriptFile(name);
    }
    if (!content) {
        Report(kCannotLoad);
        return;
    }
    // Out of descriptors or threads, a script cannot start; the session goes on.
    try {
        auto script = std::make_shared<CScript>(std::move(name), std::move(*content), startedByHost, m_session, m_errors);
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_scripts.push_back(script);
        script->Start();
    } catch (const std::system_error& error) {
        Report(std::string(kCannotStart) + error.what());
    }
}

// At once on the UI thread; posted from others: a script file named by the host is read on
// the connection's I/O thread, which must not wait for the UI thread. A script that could not
// load or start counts as one that ended with an error.
void CScriptList::Report(const std::string& text)
{
    const auto report = [this, text] {
        m_session->Prompt().Message(text, PromptButtons::Ok, PromptAnswer::Ok);
        ++m_errors;
    };
    if (m_session->Ui().OnUiThread())
        report();
    else
        m_session->Ui().Post(this, report);
}

void CScriptList::Received(const uint8_t* bytes, size_t n)
{
    std::vector<std::shared_ptr<CScript>> running;
    std::vector<std::shared_ptr<CScript>> finished;
    {
        std::lock_guard lock(m_mutex);
        for (std::shared_ptr<CScript>& script : m_scripts)
            (script->GetState() == CScript::State::Finished ? finished : running).push_back(std::move(script));
        m_scripts = running;
    }
    for (const std::shared_ptr<CScript>& script : running)
        script->Receive(bytes, n);
}

void CScriptList::EndAll()
{
    std::vector<std::shared_ptr<CScript>> scripts;
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        scripts.swap(m_scripts);
    }
    for (const std::shared_ptr<CScript>& script : scripts)
        script->Stop();
    for (const std::shared_ptr<CScript>& script : scripts)
        m_session->Ui().Wait(script->FinishedEvent());
}

bool CScriptList::AnyRunning() const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_scripts.begin(), m_scripts.end(),
                       [](const std::shared_ptr<CScript>& script) { return script->GetState() != CScript::State::Finished; });
}
