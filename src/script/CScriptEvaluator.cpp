/*
 * Runs a parsed script tree. Execute and Evaluate both pass through one DepthGuard, so nested
 * statements and expressions share a single depth limit; Execute also checks for a stop before
 * each statement and gives errors raised inside it a line. Names go through SplitDotted: a dotted
 * name reaches a string's properties and methods or an object's GetProperty, SetProperty and
 * CallMethod, while a plain name is a scope variable. A call of a plain name that holds no
 * function goes to `term` or `sys` in the global scope. Functions are owned by m_functions and are
 * called through a global variable of their name, which DefineFunction sets.
 */
#include "script/CScriptEvaluator.h"

#include "script/CScriptException.h"
#include "script/CScriptObject.h"
#include "script/ScriptLimits.h"
#include "script/ScriptStringMethods.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// SplitDotted refuses a dot found past this index: a 64-character object part puts the dot at 64,
// which is error 1040.
constexpr size_t kMaxObjectNameLength = 63;

// The fuzz build ends every run after this many statements, so that loops end; 0 is no budget.
#ifdef BRINDLARK_FUZZ_BUDGET
constexpr long kStatementBudget = BRINDLARK_FUZZ_BUDGET;
#else
// With 0 the `kStatementBudget > 0` test fails first, so m_statementsRun is never counted.
constexpr long kStatementBudget = 0;
#endif

// The global object that takes a call of a name that is no script function.
struct ImplicitTarget {
    std::string_view method;
    std::string_view object;
};

// The match is exact and case-sensitive: "wait" becomes term.wait, but "Wait" or any other name,
// such as "foo", becomes sys.foo.
constexpr ImplicitTarget kTermMethods[] = {{"wait", "term"}, {"send", "term"}};
constexpr std::string_view kOtherMethodsObject = "sys";

std::string_view ImplicitObject(std::string_view method)
{
    const auto* found = std::find_if(std::begin(kTermMethods), std::end(kTermMethods),
        [method](const ImplicitTarget& target) { return target.method == method; });
    return found != std::end(kTermMethods) ? found->object : kOtherMethodsObject;
}

// Throws before counting, so a refused level leaves the depth as it was; only a guard that was
// fully built decrements in its destructor.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_depth(depth)
    {
        if (m_depth >= ScriptLimits::kMaxEvaluationDepth)
            throw CScriptException(ScriptError::CallsNestedTooDeeply);
        ++m_depth;
    }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

// Sets a value for the guard's lifetime and puts the old one back, however the scope ends.
class Override {
public:
    // Restores on exceptions too, so once a nested statement has ended, CurrentLine again gives
    // the outer statement's line.
    Override(int& target, int value) : m_target(target), m_saved(target) { m_target = value; }
    ~Override() { m_target = m_saved; }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    int& m_target;
    int m_saved;
};

} // namespace

std::optional<CScriptEvaluator::DottedName> CScriptEvaluator::SplitDotted(std::string_view name)
{
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    if (dot > kMaxObjectNameLength)
        throw CScriptException(ScriptError::NameTooLong);
    return DottedName{name.substr(0, dot), name.substr(dot + 1)};
}

void CScriptEvaluator::CheckBetweenStatements()
{
    if (m_stopRequested.load(std::memory_order_relaxed))
        throw ScriptStopped();
    // With a budget of 1000, the 1001st statement of a run throws ScriptStopped, the same way out
    // as a stop request.
    if (kStatementBudget > 0 && ++m_statementsRun > kStatementBudget)
        throw ScriptStopped();
}

ScriptFlow CScriptEvaluator::Execute(const ScriptStatement& statement, CScriptScope& scope)
{
    CheckBetweenStatements();
    const DepthGuard depth(m_depth);
    const Override line(m_line, statement.Line());
    try {
        return statement.Run(*this, scope);
    } catch (CScriptException& error) {
        // The innermost Execute catches first and sets the line, so outer statements keep that
        // line rather than their own.
        error.SetLineIfUnknown(statement.Line());
        throw;
    }
}

CScriptValue CScriptEvaluator::Evaluate(const ScriptExpression& expression, CScriptScope& scope)
{
    const DepthGuard depth(m_depth);
    return expression.Evaluate(*this, scope);
}

int32_t CScriptEvaluator::EvaluateIndex(const ExpressionList& indices, CScriptScope& scope)
{
    if (indices.size() != 1)
        throw CScriptException(ScriptError::SubscriptRequired);
    const int32_t index = Evaluate(*indices.front(), scope).ToNumber();
    // Only negatives fail here; an index past the end is left to the value's element access.
    if (index < 0)
        throw CScriptException(ScriptError::SubscriptInvalid);
    return index;
}

const CScriptValue& CScriptEvaluator::Lookup(CScriptScope& scope, std::string_view name)
{
    const CScriptValue* variable = scope.Find(name);
    if (!variable)
        throw CScriptException(ScriptError::VariableNotFound);
    return *variable;
}

CScriptValue CScriptEvaluator::ReadVariable(CScriptScope& scope, std::string_view name)
{
    if (const auto dotted = SplitDotted(name))
        return ReadProperty(scope, *dotted, -1);
    const CScriptValue& variable = Lookup(scope, name);
    variable.RequireScalar();
    return variable;
}

CScriptValue CScriptEvaluator::ReadElement(CScriptScope& scope, std::string_view name, int32_t index)
{
    if (const auto dotted = SplitDotted(name))
        return ReadProperty(scope, *dotted, index);
    return Lookup(scope, name).Element(static_cast<size_t>(index));
}

CScriptValue CScriptEvaluator::ReadProperty(CScriptScope& scope, const DottedName& name, int32_t index)
{
    const CScriptValue& holder = Lookup(scope, name.object);
    const ScriptKind kind = holder.Kind();
    // The kind is tested before RequireScalar, so a number or empty variable gives ObjectRequired
    // with the object's name.
    if (kind != ScriptKind::String && kind != ScriptKind::Object)
        throw CScriptException(ScriptError::ObjectRequired, std::string(name.object));
    holder.RequireScalar();
    if (kind == ScriptKind::String) {
        const CScriptValue property = ScriptStringProperty(holder.Text(), name.member);
        return index < 0 ? property : property.Element(static_cast<size_t>(index));
    }
    // The object stays alive even if the call replaces the variable that holds it.
    const std::shared_ptr<CScriptObject> object = holder.Object();
    return object->GetProperty(name.member, index);
}

void CScriptEvaluator::Assign(CScriptScope& scope, std::string_view name, const CScriptValue& value, int32_t index)
{
    // A script function call yields the empty value, so assigning such a call's result is error
    // ValueRequired.
    if (value.Kind() == ScriptKind::Empty)
        throw CScriptException(ScriptError::ValueRequired);
    if (const auto dotted = SplitDotted(name)) {
        // Only objects take a dotted assignment: string properties can be read but not set, so an
        // assignment like "s.Length = 3" is ObjectRequired.
        const CScriptValue* holder = scope.Find(dotted->object);
        if (!holder || holder->Kind() != ScriptKind::Object)
            throw CScriptException(ScriptError::ObjectRequired, std::string(dotted->object));
        holder->RequireScalar();
        const std::shared_ptr<CScriptObject> object = holder->Object();
        object->SetProperty(dotted->member, value, index);
        return;
    }
    CScriptValue* variable = scope.Find(name);
    // A new variable is created in the `scope` passed in, not in the global scope.
    CScriptValue& target = variable ? *variable : scope.Create(name);
    if (index < 0)
        target.Assign(value, m_memory);
    else
        target.AssignElement(static_cast<size_t>(index), value, m_memory);
}

CScriptValue CScriptEvaluator::Call(CScriptScope& scope, std::string_view name, std::span<const CScriptValue> args)
{
    if (const auto dotted = SplitDotted(name))
        return CallMethod(scope, *dotted, args);
    // A variable holding a function shadows `term` and `sys`; the function's own result is dropped
    // and the call gives the empty value.
    if (const CScriptValue* variable = scope.Find(name); variable && variable->Kind() == ScriptKind::Function) {
        variable->RequireScalar();
        CallFunction(variable->Function(), args, scope);
        return CScriptValue();
    }
    // Resolved in m_global, so a local variable with the same name as `term` or `sys` is not used
    // here.
    return CallMethod(m_global, DottedName{ImplicitObject(name), name}, args);
}

CScriptValue CScriptEvaluator::CallMethod(CScriptScope& scope, const DottedName& name, std::span<const CScriptValue> args)
{
    const CScriptValue& holder = Lookup(scope, name.object);
    const ScriptKind kind = holder.Kind();
    if (kind != ScriptKind::String && kind != ScriptKind::Object)
        throw CScriptException(ScriptError::InvalidObjectType);
    holder.RequireScalar();
    if (kind == ScriptKind::String)
        return CallScriptStringMethod(holder.Text(), name.member, CScriptArgs(args));
    const std::shared_ptr<CScriptObject> object = holder.Object();
    return object->CallMethod(name.member, CScriptArgs(args));
}

void CScriptEvaluator::CallFunction(ScriptFunction& function, std::span<const CScriptValue> args, CScriptScope& caller)
{
    if (args.size() != function.parameters.size())
        throw CScriptException(ScriptError::ParameterCountMismatch);
    // DefineFunction created the parameters in function.scope; in a recursive call these writes
    // overwrite the values the outer call is still using, so after f(n) calls f(n-1), the outer
    // call sees n-1.
    for (size_t i = 0; i < args.size(); ++i)
        Assign(function.scope, function.parameters[i], args[i], -1);
    // Only the first, outermost entry sets the parent; recursive calls keep it.
    if (function.activeCalls == 0)
        function.scope.SetParent(&caller);
    const Override active(function.activeCalls, function.activeCalls + 1);
    Execute(*function.body, function.scope);
}

void CScriptEvaluator::DefineFunction(std::unique_ptr<ScriptFunction> function)
{
    for (const std::string& parameter : function->parameters)
        function->scope.Create(parameter);
    ScriptFunction* defined = function.get();
    m_functions.push_back(std::move(function));
    // Defining a second function with the same name reassigns the global variable, while the
    // earlier function stays owned by m_functions.
    Assign(m_global, defined->name, CScriptValue(defined), -1);
}
