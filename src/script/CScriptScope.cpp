/*
 * Scope lookup walks the parent chain from this scope outward and returns the first match;
 * creation only ever touches this scope.
 */
#include "script/CScriptScope.h"

#include "script/ScriptTree.h"

CScriptValue* CScriptScope::Find(std::string_view name)
{
    for (CScriptScope* scope = this; scope; scope = scope->m_parent) {
        const auto found = scope->m_variables.find(name);
        if (found != scope->m_variables.end())
            return &found->second;
    }
    return nullptr;
}

CScriptValue& CScriptScope::Create(std::string_view name)
{
    const auto found = m_variables.find(name);
    // An existing variable is returned as it stands, so creating a name twice keeps its value.
    return found != m_variables.end() ? found->second : m_variables.emplace(std::string(name), CScriptValue()).first->second;
}

ScriptFunction::ScriptFunction() = default;
ScriptFunction::~ScriptFunction() = default;
