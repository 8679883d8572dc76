#include "script/ScriptStringMethods.h"

#include "script/CScriptException.h"

#include <algorithm>
#include <iterator>

namespace {

// Negative positions and counts count as 0.
size_t NotNegative(int32_t number)
{
    return static_cast<size_t>(std::max(number, int32_t{0}));
}

// The substring of at most `count` characters from `first` (counted from 0).
CScriptValue Mid(const std::string& text, const CScriptArgs& args)
{
    const size_t first = NotNegative(args.Number(0));
    const size_t count = NotNegative(args.Number(1));
    return CScriptValue(first < text.size() ? text.substr(first, count) : std::string());
}

// The position of the first occurrence at or after `start`; -1 if none or `start` is beyond the end.
CScriptValue Find(const std::string& text, const CScriptArgs& args)
{
    const std::string wanted = args.String(0);
    const size_t start = NotNegative(args.Number(1, 0));
    const size_t found = start <= text.size() ? text.find(wanted, start) : std::string::npos;
    return CScriptValue(found == std::string::npos ? int32_t{-1} : static_cast<int32_t>(found));
}

// ASCII letters only: the text is 8-bit and carries no code page.
template <char kFirst, char kLast, int kShift>
CScriptValue ShiftCase(const std::string& text, const CScriptArgs&)
{
    std::string copy = text;
    for (char& c : copy) {
        if (c >= kFirst && c <= kLast)
            c = static_cast<char>(c + kShift);
    }
    return CScriptValue(std::move(copy));
}

struct StringMethod {
    std::string_view name;
    CScriptValue (*call)(const std::string& text, const CScriptArgs& args);
};

constexpr StringMethod kMethods[] = {
    {"Mid", Mid},
    {"Find", Find},
    {"MakeLower", ShiftCase<'A', 'Z', 'a' - 'A'>},
    {"MakeUpper", ShiftCase<'a', 'z', 'A' - 'a'>},
};

} // namespace

CScriptValue ScriptStringProperty(const std::string& text, std::string_view name)
{
    if (name != "Length")
        throw CScriptException(ScriptError::InvalidProperty, std::string(name));
    return CScriptValue(static_cast<int32_t>(text.size()));
}

CScriptValue CallScriptStringMethod(const std::string& text, std::string_view name, const CScriptArgs& args)
{
    const auto* method = std::find_if(std::begin(kMethods), std::end(kMethods),
        [name](const StringMethod& m) { return m.name == name; });
    if (method == std::end(kMethods))
        throw CScriptException(ScriptError::InvalidMethod, std::string(name));
    return method->call(text, args);
}
