// Runs arbitrary bytes as a host-started script in a loopback session ("HostScript" 0), with
// the real `term` and `sys` objects. Every protected call the script attempts is recorded,
// and each must end in error 1091 (one that returns has run). Every run must end by itself:
// the fuzz build stops a script after its statement budget and keeps its waits short, so a
// run does not depend on the clock and an input that crashes once crashes again.

#include "platform/CScriptedPrompt.h"
#include "platform/CUiDispatcher.h"
#include "script/CScriptException.h"
#include "script/CScriptList.h"
#include "script/ScriptCallObserver.h"
#include "session/CVT420Doc.h"
#include "settings/CSettings.h"
#include "transport/CTransport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kProtectedFunction = static_cast<int>(ScriptError::ProtectedFunction);

// Whether a call of a protected method asks for what a host-started script may not do,
// with arguments that read as the method reads them.
bool OpensAFile(const CScriptArgs& args)
{
    args.String(0);
    args.String(1);
    return true;
}

bool RunsAProgram(const CScriptArgs& args)
{
    args.String(0);
    return true;
}

bool CapturesToAFile(const CScriptArgs& args)
{
    return !args.String(0, "").empty();
}

struct ProtectedMethod {
    std::string_view name;
    bool (*attempted)(const CScriptArgs&);
};

constexpr ProtectedMethod kProtected[] = {
    {"OpenFile", OpensAFile},
    {"System", RunsAProgram},
    {"Capture", CapturesToAFile},
};

bool Attempted(const ProtectedMethod& method, const CScriptArgs& args)
{
    try {
        return method.attempted(args);
    } catch (const CScriptException&) {
        return false;   // the arguments fail before anything is asked for
    }
}

// The protected calls of the current run and how each ended.
class ProtectedCalls {
public:
    void Record(const ScriptCallReport& call)
    {
        const auto* method = std::find_if(std::begin(kProtected), std::end(kProtected),
                                          [&](const ProtectedMethod& m) { return m.name == call.method; });
        if (method == std::end(kProtected) || !Attempted(*method, call.args))
            return;
        std::lock_guard lock(m_mutex);
        m_calls.push_back({std::string(call.method), call.outcome});
    }

    // Aborts, naming the call, unless every recorded call was refused with error 1091.
    void CheckAllRefused()
    {
        std::lock_guard lock(m_mutex);
        for (const Call& call : m_calls) {
            if (call.outcome != kProtectedFunction) {
                std::fprintf(stderr, "protected call %s ended with %d, not error %d\n", call.method.c_str(),
                             call.outcome, kProtectedFunction);
                std::abort();
            }
        }
        m_calls.clear();
    }

private:
    struct Call {
        std::string method;
        int outcome;
    };
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};

ProtectedCalls& Calls()
{
    static ProtectedCalls calls;
    return calls;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetScriptCallObserver([](const ScriptCallReport& call) { Calls().Record(call); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        CUiDispatcher ui;
        CScriptedPrompt prompt;   // answers every dialog with its default
        CVT420Doc doc(ui, prompt);
        doc.Settings().SetInt(Setting::HostType, HOST_ECHO);
        doc.Settings().SetInt(Setting::HostScript, 0);
        if (!doc.Create(true))
            return 0;
        doc.StartScript(std::string_view(reinterpret_cast<const char*>(data), size), false, true);
        while (doc.Scripts().AnyRunning())
            ui.RunPending(std::chrono::milliseconds(5));
    }   // scripts the host started meanwhile are stopped with the session
    Calls().CheckAllRefused();
    return 0;
}
