/*
 * Gives a method call's evaluated arguments by position. Every required getter goes through
 * Required, which throws ParameterMissing past the end. The fallback overloads test the count
 * themselves and convert only an argument that is present.
 */
#include "script/CScriptObject.h"

#include "script/CScriptException.h"

const CScriptValue& CScriptArgs::Required(size_t k) const
{
    if (k >= m_values.size())
        throw CScriptException(ScriptError::ParameterMissing);
    return m_values[k];
}

std::string CScriptArgs::String(size_t k) const
{
    return Required(k).ToString();
}

std::string CScriptArgs::String(size_t k, std::string_view fallback) const
{
    return k < m_values.size() ? m_values[k].ToString() : std::string(fallback);
}

int32_t CScriptArgs::Number(size_t k) const
{
    return Required(k).ToNumber();
}

int32_t CScriptArgs::Number(size_t k, int32_t fallback) const
{
    return k < m_values.size() ? m_values[k].ToNumber() : fallback;
}

const CScriptValue& CScriptArgs::Value(size_t k, ScriptKind kind) const
{
    const CScriptValue& value = Required(k);
    if (value.Kind() != kind)
        throw CScriptException(ScriptError::ParameterType);
    return value;
}

const CScriptValue* CScriptArgs::OptionalValue(size_t k, ScriptKind kind) const
{
    // A present argument of the wrong kind still throws ParameterType through Value; only a
    // missing one gives nullptr.
    return k < m_values.size() ? &Value(k, kind) : nullptr;
}
