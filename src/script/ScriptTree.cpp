#include "script/ScriptTree.h"

#include "script/CScriptEvaluator.h"
#include "script/CScriptException.h"
#include "script/ScriptOperators.h"

#include <algorithm>

namespace {

int DeepestOf(const ExpressionList& list)
{
    int deepest = 0;
    for (const ExpressionPtr& expression : list)
        deepest = std::max(deepest, expression->Depth());
    return deepest;
}

class ConstantExpression : public ScriptExpression {
public:
    explicit ConstantExpression(CScriptValue value) : ScriptExpression(1), m_value(std::move(value)) {}
    CScriptValue Evaluate(CScriptEvaluator&, CScriptScope&) const override { return m_value; }

private:
    CScriptValue m_value;
};

class VariableExpression : public ScriptExpression {
public:
    explicit VariableExpression(std::string name) : ScriptExpression(1), m_name(std::move(name)) {}

    CScriptValue Evaluate(CScriptEvaluator& evaluator, CScriptScope& scope) const override
    {
        return evaluator.ReadVariable(scope, m_name);
    }

    void AssignTo(CScriptEvaluator& evaluator, CScriptScope& scope, const CScriptValue& value) const override
    {
        evaluator.Assign(scope, m_name, value, -1);
    }

private:
    std::string m_name;
};

class ElementExpression : public ScriptExpression {
public:
    ElementExpression(std::string name, ExpressionList indices)
        : ScriptExpression(1 + DeepestOf(indices)), m_name(std::move(name)), m_indices(std::move(indices))
    {
    }

    CScriptValue Evaluate(CScriptEvaluator& evaluator, CScriptScope& scope) const override
    {
        const int32_t index = evaluator.EvaluateIndex(m_indices, scope);
        return evaluator.ReadElement(scope, m_name, index);
    }

    void AssignTo(CScriptEvaluator& evaluator, CScriptScope& scope, const CScriptValue& value) const override
    {
        evaluator.Assign(scope, m_name, value, evaluator.EvaluateIndex(m_indices, scope));
    }

private:
    std::string m_name;
    ExpressionList m_indices;
};

class CallExpression : public ScriptExpression {
public:
    CallExpression(std::string name, ExpressionList arguments)
        : ScriptExpression(1 + DeepestOf(arguments)), m_name(std::move(name)), m_arguments(std::move(arguments))
    {
    }

    CScriptValue Evaluate(CScriptEvaluator& evaluator, CScriptScope& scope) const override
    {
        std::vector<CScriptValue> values;
        values.reserve(m_arguments.size());
        for (const ExpressionPtr& argument : m_arguments)
            values.push_back(evaluator.Evaluate(*argument, scope));
        return evaluator.Call(scope, m_name, values);
    }

private:
    std::string m_name;
    ExpressionList m_arguments;
};

class OperationExpression : public ScriptExpression {
public:
    OperationExpression(const ScriptOperator& op, ExpressionPtr left, ExpressionPtr right)
        : ScriptExpression(1 + std::max(left->Depth(), right->Depth())), m_op(op), m_left(std::move(left)), m_right(std::move(right))
    {
    }

    CScriptValue Evaluate(CScriptEvaluator& evaluator, CScriptScope& scope) const override
    {
        return m_op.apply(evaluator, scope, *m_left, *m_right);
    }

private:
    const ScriptOperator& m_op;
    ExpressionPtr m_left;
    ExpressionPtr m_right;
};

class ExpressionStatement : public ScriptStatement {
public:
    ExpressionStatement(int line, ExpressionPtr expression) : ScriptStatement(line), m_expression(std::move(expression)) {}

    ScriptFlow Run(CScriptEvaluator& evaluator, CScriptScope& scope) const override
    {
        evaluator.Evaluate(*m_expression, scope);
        return ScriptFlow::Next;
    }

private:
    ExpressionPtr m_expression;
};

class BlockStatement : public ScriptStatement {
public:
    BlockStatement(int line, StatementList statements) : ScriptStatement(line), m_statements(std::move(statements)) {}

    ScriptFlow Run(CScriptEvaluator& evaluator, CScriptScope& scope) const override
    {
        for (const StatementPtr& statement : m_statements) {
            if (evaluator.Execute(*statement, scope) == ScriptFlow::Return)
                return ScriptFlow::Return;
        }
        return ScriptFlow::Next;
    }

private:
    StatementList m_statements;
};

class IfStatement : public ScriptStatement {
public:
    IfStatement(int line, ExpressionPtr condition, StatementPtr then, StatementPtr otherwise)
        : ScriptStatement(line), m_condition(std::move(condition)), m_then(std::move(then)), m_otherwise(std::move(otherwise))
    {
    }

    ScriptFlow Run(CScriptEvaluator& evaluator, CScriptScope& scope) const override
    {
        if (evaluator.Evaluate(*m_condition, scope).IsTrue())
            return evaluator.Execute(*m_then, scope);
        return m_otherwise ? evaluator.Execute(*m_otherwise, scope) : ScriptFlow::Next;
    }

private:
    ExpressionPtr m_condition;
    StatementPtr m_then;
    StatementPtr m_otherwise;
};

class WhileStatement : public ScriptStatement {
public:
    WhileStatement(int line, ExpressionPtr condition, StatementPtr body)
        : ScriptStatement(line), m_condition(std::move(condition)), m_body(std::move(body))
    {
    }

    ScriptFlow Run(CScriptEvaluator& evaluator, CScriptScope& scope) const override
    {
        while (evaluator.Evaluate(*m_condition, scope).IsTrue()) {
            if (evaluator.Execute(*m_body, scope) == ScriptFlow::Return)
                return ScriptFlow::Return;
        }
        return ScriptFlow::Next;
    }

private:
    ExpressionPtr m_condition;
    StatementPtr m_body;
};

class FlowStatement : public ScriptStatement {
public:
    FlowStatement(int line, ScriptFlow flow) : ScriptStatement(line), m_flow(flow) {}
    ScriptFlow Run(CScriptEvaluator&, CScriptScope&) const override { return m_flow; }

private:
    ScriptFlow m_flow;
};

} // namespace

void ScriptExpression::AssignTo(CScriptEvaluator&, CScriptScope&, const CScriptValue&) const
{
    throw CScriptException(ScriptError::CannotAssign);
}

ExpressionPtr MakeConstant(CScriptValue value)
{
    return std::make_unique<ConstantExpression>(std::move(value));
}

ExpressionPtr MakeVariable(std::string name)
{
    return std::make_unique<VariableExpression>(std::move(name));
}

ExpressionPtr MakeElement(std::string name, ExpressionList indices)
{
    return std::make_unique<ElementExpression>(std::move(name), std::move(indices));
}

ExpressionPtr MakeCall(std::string name, ExpressionList arguments)
{
    return std::make_unique<CallExpression>(std::move(name), std::move(arguments));
}

ExpressionPtr MakeOperation(const ScriptOperator& op, ExpressionPtr left, ExpressionPtr right)
{
    return std::make_unique<OperationExpression>(op, std::move(left), std::move(right));
}

StatementPtr MakeExpressionStatement(int line, ExpressionPtr expression)
{
    return std::make_unique<ExpressionStatement>(line, std::move(expression));
}

StatementPtr MakeBlock(int line, StatementList statements)
{
    return std::make_unique<BlockStatement>(line, std::move(statements));
}

StatementPtr MakeIf(int line, ExpressionPtr condition, StatementPtr then, StatementPtr otherwise)
{
    return std::make_unique<IfStatement>(line, std::move(condition), std::move(then), std::move(otherwise));
}

StatementPtr MakeWhile(int line, ExpressionPtr condition, StatementPtr body)
{
    return std::make_unique<WhileStatement>(line, std::move(condition), std::move(body));
}

StatementPtr MakeNothing(int line)
{
    return std::make_unique<FlowStatement>(line, ScriptFlow::Next);
}

StatementPtr MakeReturn(int line)
{
    return std::make_unique<FlowStatement>(line, ScriptFlow::Return);
}
