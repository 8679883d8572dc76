#pragma once
// A loaded script and its interpreter. A run reads one statement, executes it in the global
// scope and discards it, until the text ends or a `return` is executed at the outermost level.
// The runtime puts its objects (`term`, `sys`) into the global scope before the run, and may
// stop a run from another thread.

#include "script/CScriptEvaluator.h"
#include "script/CScriptException.h"
#include "script/CScriptLexer.h"
#include "script/CScriptParser.h"
#include "script/CScriptValue.h"

#include <atomic>
#include <span>
#include <string>
#include <string_view>

class CScriptInterpreter {
public:
    CScriptInterpreter();
    CScriptInterpreter(const CScriptInterpreter&) = delete;
    CScriptInterpreter& operator=(const CScriptInterpreter&) = delete;

    // Holds the text; the next run starts at its beginning, on line 1. `name` (a file name, or
    // "<No Name>") is reported with errors. Variables and functions are kept.
    void Load(std::string name, std::string text);
    const std::string& Name() const { return m_name; }

    // A variable of the global scope, by the assignment rules (an object for `term`, `sys`).
    void SetGlobal(std::string_view name, const CScriptValue& value);
    // nullptr when the global scope has no such variable.
    const CScriptValue* FindGlobal(std::string_view name);

    enum class RunEnd { Finished, Stopped };
    // Runs the loaded text. Errors end the run as a CScriptException carrying the script's
    // name and the line of the statement; Stopped when the host asked for a stop (or, in the
    // fuzz build, when the statement budget ran out).
    RunEnd Run();

    // Calls a script function as a call from the global scope would (a callback of the
    // runtime's, on any thread while the script's own thread waits). Errors are thrown as
    // from Run; an error outside the function's statements gets the line of the statement
    // being executed. ScriptStopped passes through when the host asked for a stop.
    void CallFunction(ScriptFunction& function, std::span<const CScriptValue> args);

    // Any thread: the run ends before its next statement, and stays stopped. Blocking calls of
    // the runtime may poll StopRequested to end early.
    void RequestStop() { m_stopRequested.store(true); }
    bool StopRequested() const { return m_stopRequested.load(); }

private:
    std::string m_name;
    std::atomic<bool> m_stopRequested{false};
    CScriptEvaluator m_evaluator;
    CScriptLexer m_lexer;
    CScriptParser m_parser;
};
