/*
 * Runs a loaded script one statement at a time in the global scope, and calls its functions for
 * the runtime. Errors are given the script's name, and also a line when none is set yet.
 */
#include "script/CScriptInterpreter.h"

// The stop flag, evaluator and lexer are declared before the objects that take references to them,
// so they already exist when those references are taken.
CScriptInterpreter::CScriptInterpreter() : m_evaluator(m_stopRequested), m_parser(m_lexer, m_evaluator) {}

void CScriptInterpreter::Load(std::string name, std::string text)
{
    m_name = std::move(name);
    m_lexer.Load(std::move(text));
}

void CScriptInterpreter::SetGlobal(std::string_view name, const CScriptValue& value)
{
    m_evaluator.Assign(m_evaluator.Global(), name, value, -1);
}

const CScriptValue* CScriptInterpreter::FindGlobal(std::string_view name)
{
    return m_evaluator.Global().Find(name);
}

CScriptInterpreter::RunEnd CScriptInterpreter::Run()
{
    m_evaluator.StartRun();
    try {
        m_lexer.Next();
        while (true) {
            const StatementPtr statement = m_parser.ParseStatement();
            // Each statement is parsed and then executed before the next one is read, so the
            // statements before a bad one still run.
            if (m_evaluator.Execute(*statement, m_evaluator.Global()) == ScriptFlow::Return)
                return RunEnd::Finished;
        }
    } catch (CScriptException& error) {
        error.SetScriptName(m_name);
        throw;
    } catch (const ScriptStopped&) {
        return RunEnd::Stopped;
    }
}

void CScriptInterpreter::CallFunction(ScriptFunction& function, std::span<const CScriptValue> args)
{
    try {
        m_evaluator.CallFunction(function, args, m_evaluator.Global());
    } catch (CScriptException& error) {
        // An error raised outside the function's statements, such as a parameter mismatch, has no
        // line yet and takes the line of the statement being executed.
        error.SetLineIfUnknown(m_evaluator.CurrentLine());
        error.SetScriptName(m_name);
        throw;
    }
}
