#pragma once
// The parsed form of statements and expressions. Each node evaluates itself through the
// evaluator, which holds the scopes, the functions and the limits.

#include "script/CScriptValue.h"

#include <memory>
#include <string>
#include <vector>

class CScriptEvaluator;
class CScriptScope;
struct ScriptOperator;

enum class ScriptFlow { Next, Return };

class ScriptExpression {
public:
    explicit ScriptExpression(int depth) : m_depth(depth) {}
    virtual ~ScriptExpression() = default;

    // Nodes on the longest path down from this one, itself included.
    int Depth() const { return m_depth; }

    virtual CScriptValue Evaluate(CScriptEvaluator& evaluator, CScriptScope& scope) const = 0;
    // The left side of "=": only variable and element references can take a value (1070).
    virtual void AssignTo(CScriptEvaluator& evaluator, CScriptScope& scope, const CScriptValue& value) const;

private:
    int m_depth;
};

using ExpressionPtr = std::unique_ptr<ScriptExpression>;
using ExpressionList = std::vector<ExpressionPtr>;

class ScriptStatement {
public:
    explicit ScriptStatement(int line) : m_line(line) {}
    virtual ~ScriptStatement() = default;

    // The line the statement began on, reported with its errors.
    int Line() const { return m_line; }

    // Use CScriptEvaluator::Execute, which adds the checks between statements.
    virtual ScriptFlow Run(CScriptEvaluator& evaluator, CScriptScope& scope) const = 0;

private:
    int m_line;
};

using StatementPtr = std::unique_ptr<ScriptStatement>;
using StatementList = std::vector<StatementPtr>;

ExpressionPtr MakeConstant(CScriptValue value);
ExpressionPtr MakeVariable(std::string name);
ExpressionPtr MakeElement(std::string name, ExpressionList indices);
ExpressionPtr MakeCall(std::string name, ExpressionList arguments);
ExpressionPtr MakeOperation(const ScriptOperator& op, ExpressionPtr left, ExpressionPtr right);

StatementPtr MakeExpressionStatement(int line, ExpressionPtr expression);
StatementPtr MakeBlock(int line, StatementList statements);
StatementPtr MakeIf(int line, ExpressionPtr condition, StatementPtr then, StatementPtr otherwise);   // otherwise may be null
StatementPtr MakeWhile(int line, ExpressionPtr condition, StatementPtr body);
// A function definition, whose work is done when it is parsed.
StatementPtr MakeNothing(int line);
StatementPtr MakeReturn(int line);
