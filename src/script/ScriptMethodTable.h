#pragma once
// A runtime object's methods as a table: the name, the member function, and whether the method
// blocks (blocking methods are refused inside a `Wait` callback, which runs on the receiving
// thread). The fuzz build reports every call (ScriptCallObserver.h).

#include "script/CScript.h"
#include "script/CScriptException.h"
#include "script/ScriptCallObserver.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

template <typename Object>
struct ScriptMethod {
    std::string_view name;
    CScriptValue (Object::*call)(const CScriptArgs&);
    bool blocks;
};

// Calls the method `name` of `object` through its table.
template <typename Object, size_t N>
CScriptValue CallScriptMethod(Object& object, const ScriptMethod<Object> (&methods)[N], std::string_view name,
                              const CScriptArgs& args, const CScript& script)
{
    const auto* method =
        std::find_if(std::begin(methods), std::end(methods), [name](const ScriptMethod<Object>& m) { return m.name == name; });
    if (method == std::end(methods))
        throw CScriptException(ScriptError::InvalidMethod, std::string(name));
    if (method->blocks && script.InCallback())
        throw CScriptException(ScriptError::BlockedInCallback, std::string(name));
#ifdef BRINDLARK_FUZZ_BUILD
    return ObserveScriptCall(method->name, args, [&] { return (object.*method->call)(args); });
#else
    return (object.*method->call)(args);
#endif
}
