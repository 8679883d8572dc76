#pragma once
// Scopes map names (exact case) to values and have an optional parent; a script function
// is itself a scope, whose variables keep their values from one call to the next.

#include "script/CScriptValue.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ScriptStatement;

class CScriptScope {
public:
    CScriptScope() = default;
    CScriptScope(const CScriptScope&) = delete;
    CScriptScope& operator=(const CScriptScope&) = delete;

    // The variable `name` in this scope or the nearest enclosing one; nullptr when none has it.
    CScriptValue* Find(std::string_view name);
    // The variable `name` of this scope, created empty when it has none.
    CScriptValue& Create(std::string_view name);

    void SetParent(CScriptScope* parent) { m_parent = parent; }

private:
    std::map<std::string, CScriptValue, std::less<>> m_variables;
    CScriptScope* m_parent = nullptr;
};

struct ScriptFunction {
    ScriptFunction();
    ~ScriptFunction();

    std::string name;
    std::vector<std::string> parameters;   // variables of `scope`, created with it
    std::unique_ptr<ScriptStatement> body;
    CScriptScope scope;
    int activeCalls = 0;   // calls that have started and not yet ended
};
