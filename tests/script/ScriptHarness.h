#pragma once
// Runs script texts through the interpreter with recording objects bound as `term`, `sys`
// and `obj`, and gives back what the script did.

#include "script/CScriptException.h"
#include "script/CScriptInterpreter.h"
#include "script/CScriptObject.h"
#include "script/CScriptScope.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace script_test {

// A value as the log shows it: numbers in decimal, strings quoted with bytes outside
// 0x20..0x7E as \xhh.
inline std::string Show(const CScriptValue& value)
{
    switch (value.Kind()) {
    case ScriptKind::Empty:
        return "empty";
    case ScriptKind::Number:
        return value.ToString();
    case ScriptKind::String: {
        std::string shown = "\"";
        for (const char c : value.Text()) {
            const auto b = static_cast<unsigned char>(c);
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            shown += b >= 0x20 && b < 0x7F ? std::string(1, c) : std::string(hex);
        }
        return shown + '"';
    }
    case ScriptKind::Object:
        return "object";
    case ScriptKind::Function:
        return "function " + value.Function().name;
    }
    return "?";
}

inline std::string ShowAll(const CScriptArgs& args)
{
    std::string shown;
    for (const CScriptValue& value : args.All())
        shown += (shown.empty() ? "" : ",") + Show(value);
    return shown;
}

// Every log entry, joined by "|".
class Log {
public:
    void Add(std::string entry) { m_text += (m_text.empty() ? "" : "|") + std::move(entry); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Methods:
//   Out(...)       logs its arguments, "1,\"a\""
//   Echo(v)        gives v back as it is
//   Nothing()      gives the empty value
//   Stop()         asks the interpreter to stop
//   Each(f, ...)   calls the script function f with the remaining arguments, as the
//                  runtime calls a callback
//   wait, send, Wait, Sleep: log "<object>.<method>(<arguments>)"
// any other method is error 1051 with its name.
// Properties: "Count" is 5 (element i: i * 10), "Name" is "rec", "Empty" is empty; any other
// is error 1081 with its name. Setting a property logs "<object>.<name>[<index>]=<value>".
class Recorder : public CScriptObject {
public:
    Recorder(std::string name, Log& log, CScriptInterpreter& interpreter)
        : m_name(std::move(name)), m_log(log), m_interpreter(interpreter)
    {
    }

    CScriptValue GetProperty(std::string_view name, int index) override
    {
        if (name == "Count")
            return CScriptValue(index < 0 ? 5 : index * 10);
        if (name == "Name")
            return CScriptValue(std::string("rec"));
        if (name == "Empty")
            return CScriptValue();
        throw CScriptException(ScriptError::CannotSetProperty, std::string(name));
    }

    void SetProperty(std::string_view name, const CScriptValue& value, int index) override
    {
        m_log.Add(m_name + "." + std::string(name) + "[" + std::to_string(index) + "]=" + Show(value));
    }

    CScriptValue CallMethod(std::string_view name, const CScriptArgs& args) override
    {
        if (name == "Out") {
            m_log.Add(ShowAll(args));
            return {};
        }
        if (name == "Echo")
            return args.All().empty() ? CScriptValue() : args.All().front();
        if (name == "Nothing")
            return {};
        if (name == "Stop") {
            m_interpreter.RequestStop();
            return {};
        }
        if (name == "Each") {
            ScriptFunction& function = args.Value(0, ScriptKind::Function).Function();
            m_interpreter.CallFunction(function, args.All().subspan(1));
            return {};
        }
        if (name == "wait" || name == "send" || name == "Wait" || name == "Sleep") {
            m_log.Add(m_name + "." + std::string(name) + "(" + ShowAll(args) + ")");
            return {};
        }
        throw CScriptException(ScriptError::InvalidMethod, std::string(name));
    }

private:
    std::string m_name;
    Log& m_log;
    CScriptInterpreter& m_interpreter;
};

struct Outcome {
    std::string log;
    std::optional<CScriptException> error;
    bool stopped = false;
};

// Runs `text` as "<No Name>" with fresh recorders.
inline Outcome RunScript(std::string_view text)
{
    Log log;
    CScriptInterpreter interpreter;
    for (const char* name : {"term", "sys", "obj"})
        interpreter.SetGlobal(name, CScriptValue(std::make_shared<Recorder>(name, log, interpreter)));
    interpreter.Load("<No Name>", std::string(text));
    Outcome outcome;
    try {
        outcome.stopped = interpreter.Run() == CScriptInterpreter::RunEnd::Stopped;
    } catch (const CScriptException& error) {
        outcome.error = error;
    }
    outcome.log = log.Text();
    return outcome;
}

} // namespace script_test
