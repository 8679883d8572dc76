#include "script/ScriptOperators.h"

#include "script/CScriptEvaluator.h"
#include "script/CScriptException.h"
#include "script/ScriptLimits.h"
#include "script/ScriptTree.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

namespace {

// 32-bit arithmetic wraps; division truncates toward zero, the remainder takes the sign of
// the left operand. The one quotient that does not fit, INT32_MIN / -1, wraps to INT32_MIN.
int32_t Wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int32_t Add(int32_t a, int32_t b) { return Wrap(int64_t{a} + b); }
int32_t Subtract(int32_t a, int32_t b) { return Wrap(int64_t{a} - b); }
int32_t Multiply(int32_t a, int32_t b) { return Wrap(int64_t{a} * b); }

int32_t Divide(int32_t a, int32_t b)
{
    if (b == 0)
        throw CScriptException(ScriptError::DivisionByZero);
    return Wrap(int64_t{a} / b);
}

int32_t Remainder(int32_t a, int32_t b)
{
    if (b == 0)
        throw CScriptException(ScriptError::DivisionByZero);
    return Wrap(int64_t{a} % b);
}

int32_t Less(int32_t a, int32_t b) { return a < b; }
int32_t Greater(int32_t a, int32_t b) { return a > b; }
int32_t LessOrEqual(int32_t a, int32_t b) { return a <= b; }
int32_t GreaterOrEqual(int32_t a, int32_t b) { return a >= b; }

struct Operands {
    CScriptValue left;
    CScriptValue right;
};

Operands EvaluateBoth(CScriptEvaluator& evaluator, CScriptScope& scope, const ScriptExpression& left,
                      const ScriptExpression& right)
{
    CScriptValue leftValue = evaluator.Evaluate(left, scope);
    return {std::move(leftValue), evaluator.Evaluate(right, scope)};
}

// Both operands as numbers.
template <int32_t (*Op)(int32_t, int32_t)>
CScriptValue Numeric(CScriptEvaluator& evaluator, CScriptScope& scope, const ScriptExpression& left,
                     const ScriptExpression& right)
{
    const Operands operands = EvaluateBoth(evaluator, scope, left, right);
    const int32_t a = operands.left.ToNumber();
    return CScriptValue(Op(a, operands.right.ToNumber()));
}

std::string Concatenate(const std::string& left, const std::string& right)
{
    if (left.size() + right.size() > ScriptLimits::kMaxStringLength)
        throw CScriptException(ScriptError::StringTooLong);
    return left + right;
}

// The left operand's kind decides: a sum of numbers or a concatenation of strings.
CScriptValue Plus(CScriptEvaluator& evaluator, CScriptScope& scope, const ScriptExpression& left,
                  const ScriptExpression& right)
{
    const Operands operands = EvaluateBoth(evaluator, scope, left, right);
    switch (operands.left.Kind()) {
    case ScriptKind::Number:
        return CScriptValue(Add(operands.left.ToNumber(), operands.right.ToNumber()));
    case ScriptKind::String:
        return CScriptValue(Concatenate(operands.left.ToString(), operands.right.ToString()));
    default:
        throw CScriptException(ScriptError::OperationNotSupported);
    }
}

// The left operand's kind decides: compared as numbers or byte by byte as strings.
template <bool kEqual>
CScriptValue Equality(CScriptEvaluator& evaluator, CScriptScope& scope, const ScriptExpression& left,
                      const ScriptExpression& right)
{
    const Operands operands = EvaluateBoth(evaluator, scope, left, right);
    switch (operands.left.Kind()) {
    case ScriptKind::Number:
        return CScriptValue(int32_t{(operands.left.ToNumber() == operands.right.ToNumber()) == kEqual});
    case ScriptKind::String:
        return CScriptValue(int32_t{(operands.left.ToString() == operands.right.ToString()) == kEqual});
    default:
        throw CScriptException(ScriptError::OperationNotSupported);
    }
}

// 0 unless the left is true; then the right's number, not forced to 1.
CScriptValue And(CScriptEvaluator& evaluator, CScriptScope& scope, const ScriptExpression& left,
                 const ScriptExpression& right)
{
    if (!evaluator.Evaluate(left, scope).IsTrue())
        return CScriptValue(int32_t{0});
    return CScriptValue(evaluator.Evaluate(right, scope).ToNumber());
}

// 1 when the left is true; else the right's number.
CScriptValue Or(CScriptEvaluator& evaluator, CScriptScope& scope, const ScriptExpression& left,
                const ScriptExpression& right)
{
    if (evaluator.Evaluate(left, scope).IsTrue())
        return CScriptValue(int32_t{1});
    return CScriptValue(evaluator.Evaluate(right, scope).ToNumber());
}

// The right first; its value is the operation's value.
CScriptValue Assignment(CScriptEvaluator& evaluator, CScriptScope& scope, const ScriptExpression& left,
                        const ScriptExpression& right)
{
    CScriptValue value = evaluator.Evaluate(right, scope);
    left.AssignTo(evaluator, scope, value);
    return value;
}

constexpr ScriptOperator kOperators[] = {
    {"=", 1, false, Assignment},
    {"||", 2, true, Or},
    {"&&", 3, true, And},
    {"==", 4, true, Equality<true>},
    {"!=", 4, true, Equality<false>},
    {"<", 4, false, Numeric<Less>},
    {">", 4, false, Numeric<Greater>},
    {"<=", 4, false, Numeric<LessOrEqual>},
    {">=", 4, false, Numeric<GreaterOrEqual>},
    {"+", 5, false, Plus},
    {"-", 5, false, Numeric<Subtract>},
    {"*", 6, false, Numeric<Multiply>},
    {"/", 6, false, Numeric<Divide>},
    {"%", 6, false, Numeric<Remainder>},
};

} // namespace

const ScriptOperator* FindScriptOperator(std::string_view run)
{
    if (run.find_first_of(" \t\r\n") != std::string_view::npos)
        return nullptr;
    const auto* found = std::find_if(std::begin(kOperators), std::end(kOperators), [run](const ScriptOperator& op) {
        return run == op.text || (op.startsLongerRuns && run.starts_with(op.text));
    });
    return found != std::end(kOperators) ? found : nullptr;
}
