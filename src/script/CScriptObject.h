#pragma once
// What a script talks to: runtime objects (the session's `term`, `sys`, open files) that a
// variable holds, and the arguments their methods receive.

#include "script/CScriptValue.h"

#include <span>
#include <string>
#include <string_view>

// The evaluated arguments of a method call, fetched by position. Required arguments that are
// missing are error 1020; optional ones give the fallback.
class CScriptArgs {
public:
    explicit CScriptArgs(std::span<const CScriptValue> values) : m_values(values) {}

    size_t Count() const { return m_values.size(); }
    // Every argument as it was evaluated, of whatever kind.
    std::span<const CScriptValue> All() const { return m_values; }

    // Converted by the string and number rules of values (1030, 1031, 1100).
    std::string String(size_t k) const;
    std::string String(size_t k, std::string_view fallback) const;
    int32_t Number(size_t k) const;
    int32_t Number(size_t k, int32_t fallback) const;
    // A value of exactly `kind` (another kind is 1021); nullptr when the optional one is missing.
    const CScriptValue& Value(size_t k, ScriptKind kind) const;
    const CScriptValue* OptionalValue(size_t k, ScriptKind kind) const;

private:
    const CScriptValue& Required(size_t k) const;

    std::span<const CScriptValue> m_values;
};

// A runtime object. Errors are raised as CScriptException; the statement that reached the
// object adds its line.
class CScriptObject {
public:
    virtual ~CScriptObject() = default;

    // `index` is the element index of an element reference ("TabList[3]"), or -1.
    virtual CScriptValue GetProperty(std::string_view name, int index) = 0;
    virtual void SetProperty(std::string_view name, const CScriptValue& value, int index) = 0;
    virtual CScriptValue CallMethod(std::string_view name, const CScriptArgs& args) = 0;
};
