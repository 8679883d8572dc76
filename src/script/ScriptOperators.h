#pragma once
// The binary operators, their precedences and what they do. Every operator associates to
// the left, assignment included.

#include "script/CScriptValue.h"

#include <string_view>

class CScriptEvaluator;
class CScriptScope;
class ScriptExpression;

struct ScriptOperator {
    std::string_view text;
    int precedence;        // 1 (assignment) to 6; higher binds tighter
    bool startsLongerRuns; // a longer run that begins with `text` is this operator ("===" is "==")
    // Evaluates the operands in the operator's own order and gives the result.
    CScriptValue (*apply)(CScriptEvaluator& evaluator, CScriptScope& scope, const ScriptExpression& left,
                          const ScriptExpression& right);
};

// The operator that a run of operator characters stands for; nullptr when it is none, as for
// every run with white space inside.
const ScriptOperator* FindScriptOperator(std::string_view run);
