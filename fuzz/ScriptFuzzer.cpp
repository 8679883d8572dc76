// Runs arbitrary bytes as a script. A small object bound as `term`, `sys` and `obj` answers
// properties and methods, hands values back and calls script functions back, so that the
// object, argument and callback paths are reached. Every run must end normally, by a stop
// (the fuzz build's statement budget) or with a script error on a line of the text.

#include "script/CScriptException.h"
#include "script/CScriptInterpreter.h"
#include "script/CScriptObject.h"
#include "script/CScriptScope.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class FuzzObject : public CScriptObject, public std::enable_shared_from_this<FuzzObject> {
public:
    explicit FuzzObject(CScriptInterpreter& interpreter) : m_interpreter(interpreter) {}

    CScriptValue GetProperty(std::string_view name, int index) override
    {
        if (name == "Number")
            return CScriptValue(index);
        if (name == "Text")
            return CScriptValue(m_text);
        if (name == "Self")
            return CScriptValue(shared_from_this());
        if (name == "Empty")
            return CScriptValue();
        throw CScriptException(ScriptError::CannotSetProperty, std::string(name));
    }

    void SetProperty(std::string_view name, const CScriptValue& value, int index) override
    {
        if (name != "Text" || index >= 0)
            throw CScriptException(ScriptError::CannotSetProperty, std::string(name));
        m_text = value.ToString();
    }

    CScriptValue CallMethod(std::string_view name, const CScriptArgs& args) override
    {
        if (name == "Echo")
            return args.All().empty() ? CScriptValue() : args.All().front();
        if (name == "Num")
            return CScriptValue(args.Number(0) ^ args.Number(1, 0));
        if (name == "Str")
            return CScriptValue(args.String(0).substr(0, 64) + args.String(1, ""));
        if (name == "Call") {
            ScriptFunction& function = args.Value(0, ScriptKind::Function).Function();
            m_interpreter.CallFunction(function, args.All().subspan(1));
            return CScriptValue();
        }
        if (name == "Optional") {
            const CScriptValue* value = args.OptionalValue(0, ScriptKind::Object);
            return value ? *value : CScriptValue(std::string("none"));
        }
        throw CScriptException(ScriptError::InvalidMethod, std::string(name));
    }

private:
    CScriptInterpreter& m_interpreter;
    std::string m_text = "text";
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CScriptInterpreter interpreter;
    const auto object = std::make_shared<FuzzObject>(interpreter);
    for (const char* name : {"term", "sys", "obj"})
        interpreter.SetGlobal(name, CScriptValue(object));
    interpreter.Load("<No Name>", text);
    try {
        interpreter.Run();
    } catch (const CScriptException& error) {
        const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        Check(error.Line() >= 1 && error.Line() <= lines);
        Check(error.ScriptName() == "<No Name>");
        Check(!error.Message().empty());
        Check(FormatScriptError(error).starts_with("Script Error:\n\n<No Name> (Line "));
    }
    return 0;
}
