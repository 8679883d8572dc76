#pragma once
// Executes parsed statements: the global scope, the script's functions, name lookup,
// assignment and calls, and the checks made between statements (the host's stop request,
// the evaluation depth, and in the fuzz build a statement budget).

#include "script/CScriptScope.h"
#include "script/CScriptValue.h"
#include "script/ScriptTree.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class CScriptEvaluator {
public:
    explicit CScriptEvaluator(const std::atomic<bool>& stopRequested) : m_stopRequested(stopRequested) {}
    CScriptEvaluator(const CScriptEvaluator&) = delete;
    CScriptEvaluator& operator=(const CScriptEvaluator&) = delete;

    CScriptScope& Global() { return m_global; }

    // A run starts: the statement budget of the fuzz build starts again.
    void StartRun() { m_statementsRun = 0; }
    // The line of the statement being executed (0 outside statements).
    int CurrentLine() const { return m_line; }

    // Checks for a stop, then runs the statement; errors raised inside get its line.
    ScriptFlow Execute(const ScriptStatement& statement, CScriptScope& scope);
    CScriptValue Evaluate(const ScriptExpression& expression, CScriptScope& scope);
    // The one index of an element reference, as a number: 1060 unless there is exactly one,
    // 1061 when negative.
    int32_t EvaluateIndex(const ExpressionList& indices, CScriptScope& scope);

    // A variable's single element, or a property ("term.Rows", "s.Length") when the name has
    // a dot.
    CScriptValue ReadVariable(CScriptScope& scope, std::string_view name);
    CScriptValue ReadElement(CScriptScope& scope, std::string_view name, int32_t index);
    // `index` is -1 for the whole variable. A name without a dot that no scope has becomes a
    // variable of `scope`.
    void Assign(CScriptScope& scope, std::string_view name, const CScriptValue& value, int32_t index);
    // A method of an object or string variable, a script function, or else a method of the
    // global `term` ("wait", "send") or `sys` (every other name).
    CScriptValue Call(CScriptScope& scope, std::string_view name, std::span<const CScriptValue> args);
    // Binds the arguments to the parameters and runs the body in the function's scope, whose
    // parent becomes `caller` unless the function is already running (a recursive call keeps
    // it, so that scopes never form a cycle and the calls share the parameter variables).
    void CallFunction(ScriptFunction& function, std::span<const CScriptValue> args, CScriptScope& caller);

    // Keeps the function until the evaluator ends and assigns it to its name in the global scope.
    void DefineFunction(std::unique_ptr<ScriptFunction> function);

private:
    struct DottedName {
        std::string_view object;
        std::string_view member;
    };

    // Splits a name at its first dot; nullopt for a name without one. An object part longer
    // than 63 characters is error 1040.
    static std::optional<DottedName> SplitDotted(std::string_view name);

    const CScriptValue& Lookup(CScriptScope& scope, std::string_view name);
    CScriptValue ReadProperty(CScriptScope& scope, const DottedName& name, int32_t index);
    CScriptValue CallMethod(CScriptScope& scope, const DottedName& name, std::span<const CScriptValue> args);
    void CheckBetweenStatements();

    const std::atomic<bool>& m_stopRequested;
    CScriptScope m_global;
    CScriptMemory m_memory;
    std::vector<std::unique_ptr<ScriptFunction>> m_functions;
    int m_depth = 0;
    int m_line = 0;
    long m_statementsRun = 0;
};
