// Runs arbitrary bytes as a host-started script in a loopback session, with the real `term`
// and `sys` objects: protected methods must be refused, and every run must end. Each run gets
// a short slice of time; a script still waiting then is ended with the session, which must
// end it cooperatively.

#include "platform/CScriptedPrompt.h"
#include "platform/CUiDispatcher.h"
#include "script/CScriptList.h"
#include "session/CVT420Doc.h"
#include "settings/CSettings.h"
#include "transport/CTransport.h"

#include <chrono>
#include <string_view>

namespace {
constexpr auto kSlice = std::chrono::milliseconds(30);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CUiDispatcher ui;
    CScriptedPrompt prompt;   // answers every dialog with its default
    CVT420Doc doc(ui, prompt);
    doc.Settings().SetInt(Setting::HostType, HOST_ECHO);
    if (!doc.Create(true))
        return 0;
    doc.StartScript(std::string_view(reinterpret_cast<const char*>(data), size), false, true);
    const auto end = std::chrono::steady_clock::now() + kSlice;
    while (doc.Scripts().AnyRunning() && std::chrono::steady_clock::now() < end)
        ui.RunPending(std::chrono::milliseconds(5));
    return 0;
}
