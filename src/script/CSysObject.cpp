/*
 * Implements the script's sys object. CallMethod looks the name up in a method table and runs its
 * handler with the arguments. Handlers read their arguments, then run a child process, wait on the
 * script's stop event, or pass a closure to OnUiThread for the session's prompts. Waits for child
 * processes and sleeps end early when the script is stopped, and that surfaces as ScriptStopped.
 * OpenFile and System check protection only after their arguments are read, so argument errors
 * come first. Getting a property returns the empty value and setting one is ignored.
 */
#include "script/CSysObject.h"
#include "script/ScriptMethodTable.h"

#include "platform/CChildProcess.h"
#include "platform/IUserPrompt.h"
#include "script/CFileObject.h"
#include "script/CScript.h"
#include "script/CScriptException.h"
#include "script/IScriptSession.h"
#include "script/ScriptLimits.h"
#include "settings/CSettings.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>

namespace {

// By the script's style number; any other number is the plain field.
constexpr InputStyle kInputStyles[] = {InputStyle::Plain, InputStyle::Masked, InputStyle::SaveFile,
                                       InputStyle::OpenFile};

// Room for what one conversion of strftime can produce, per character of the format.
constexpr size_t kDateBytesPerFormatByte = 64;
constexpr std::string_view kDefaultDateFormat = "%c";

// Runs the program to its end; ScriptStopped when the script is stopped first, which ends it.
// -1 when it could not start.
int32_t RunToEnd(CScript& script, const std::vector<std::string>& argv)
{
    // A program that cannot be launched gives -1, which PlaySound reads as "try the next player".
    CChildProcess child(argv);
    if (!child.Started())
        return -1;
    const std::optional<int> status = child.Wait(script.StopEvent());
    if (!status)
        throw ScriptStopped();
    return *status;
}

} // namespace

CScriptValue CSysObject::GetProperty(std::string_view, int)
{
    return CScriptValue();
}

void CSysObject::SetProperty(std::string_view, const CScriptValue&, int)
{
}

CScriptValue CSysObject::CallMethod(std::string_view name, const CScriptArgs& args)
{
    // "Sleep" and "sleep" name the same handler.
    static constexpr ScriptMethod<CSysObject> kMethods[] = {
        {"PlaySound", &CSysObject::PlaySound, true},
        {"Sleep", &CSysObject::Sleep, true},
        {"sleep", &CSysObject::Sleep, true},
        {"MessageBox", &CSysObject::MessageBox, false},
        {"OpenFile", &CSysObject::OpenFile, false},
        {"System", &CSysObject::System, true},
        {"LoadSession", &CSysObject::LoadSession, false},
        {"InputBox", &CSysObject::InputBox, false},
        {"FormatDate", &CSysObject::FormatDate, false},
    };
    return CallScriptMethod(*this, kMethods, name, args, m_script);
}

CScriptValue CSysObject::PlaySound(const CScriptArgs& args)
{
    const std::string file = args.String(0);
    // Players are tried in order until one gives a non-negative status.
    for (const char* player : kSoundPlayers) {
        if (RunToEnd(m_script, {player, file}) >= 0)
            break;
    }
    return CScriptValue();
}

CScriptValue CSysObject::Sleep(const CScriptArgs& args)
{
    // Negative times count as 0 and the wait is capped at kMaxWait; a true result from Wait means
    // the stop event was set.
    const int32_t milliseconds = std::max(args.Number(0), int32_t{0});
    if (m_script.StopEvent().Wait(std::min(std::chrono::milliseconds(milliseconds), ScriptLimits::kMaxWait)))
        throw ScriptStopped();
    return CScriptValue();
}

CScriptValue CSysObject::MessageBox(const CScriptArgs& args)
{
    const std::string text = args.String(0);
    const std::string caption = args.String(1, kDefaultCaption);
    // The style's bits pass unchanged, so -1 becomes 0xFFFFFFFF.
    const auto style = static_cast<uint32_t>(args.Number(2, 0));
    // The closure captures the arguments by value; its result is the number the prompt's
    // MessageBox returns.
    return m_script.OnUiThread([=](IScriptSession& session) {
        return CScriptValue(static_cast<int32_t>(session.Prompt().MessageBox(text, caption, style)));
    });
}

CScriptValue CSysObject::OpenFile(const CScriptArgs& args)
{
    const std::string name = args.String(0);
    const std::string mode = args.String(1);
    // A missing name or mode is reported before the protection error.
    m_script.CheckProtected("OpenFile");
    return CScriptValue(CFileObject::Open(name, mode, m_script.StopEvent()));
}

CScriptValue CSysObject::System(const CScriptArgs& args)
{
    const std::string command = args.String(0);
    m_script.CheckProtected("System");
    // The result is the shell's exit status, or -1 when the shell did not start.
    return CScriptValue(RunToEnd(m_script, {"/bin/sh", "-c", command}));
}

CScriptValue CSysObject::LoadSession(const CScriptArgs& args)
{
    // The path is captured by value, and the call gives the empty value.
    return m_script.OnUiThread([path = args.String(0)](IScriptSession& session) {
        session.PostLoadSession(path);
        return CScriptValue();
    });
}

CScriptValue CSysObject::InputBox(const CScriptArgs& args)
{
    const std::string prompt = args.String(0);
    const std::string text = args.String(1, "");
    const int32_t style = args.Number(2, 0);
    // Style 1 gives Masked and 3 gives OpenFile; 4 or -1 fall back to Plain.
    const InputStyle input = style >= 0 && style < static_cast<int32_t>(std::size(kInputStyles))
                                 ? kInputStyles[style] : InputStyle::Plain;
    return m_script.OnUiThread([=](IScriptSession& session) {
        const std::optional<std::string> typed = session.Prompt().InputBox(kInputBoxTitle, prompt, text, input);
        // A box that returns no value gives the empty string, not the empty value.
        return CScriptValue(typed.value_or(std::string()));
    });
}

// The local time through strftime; an empty format is "%c".
CScriptValue CSysObject::FormatDate(const CScriptArgs& args)
{
    std::string format = args.String(0, "");
    if (format.empty())
        format = kDefaultDateFormat;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // 256 bytes plus 64 per format byte, capped at kMaxStringLength: "%c" gets 384.
    std::string text(std::min(ScriptLimits::kMaxStringLength, 256 + format.size() * kDateBytesPerFormatByte), '\0');
    // strftime returns 0 when the result does not fit, so a format that overflows the buffer gives
    // an empty string rather than truncated text.
    text.resize(std::strftime(text.data(), text.size(), format.c_str(), &local));
    return CScriptValue(std::move(text));
}
