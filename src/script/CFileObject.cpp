#include "script/CFileObject.h"

#include "script/CScriptException.h"
#include "script/ScriptLimits.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

struct CFileObject::Method {
    std::string_view name;
    CScriptValue (CFileObject::*call)(const CScriptArgs&);
};

CScriptValue CFileObject::GetProperty(std::string_view, int)
{
    return CScriptValue();
}

void CFileObject::SetProperty(std::string_view, const CScriptValue&, int)
{
}

CScriptValue CFileObject::CallMethod(std::string_view name, const CScriptArgs& args)
{
    static constexpr Method kMethods[] = {
        {"Write", &CFileObject::Write},
        {"ReadLine", &CFileObject::ReadLine},
        {"Read", &CFileObject::Read},
        {"Close", &CFileObject::Close},
    };
    const auto* method = std::find_if(std::begin(kMethods), std::end(kMethods),
                                      [name](const Method& m) { return m.name == name; });
    if (method == std::end(kMethods))
        throw CScriptException(ScriptError::InvalidMethod, std::string(name));
    if (!m_file)
        throw CScriptException(ScriptError::FileNotOpen, std::string(name));
    return (this->*method->call)(args);
}

CScriptValue CFileObject::Write(const CScriptArgs& args)
{
    const std::string text = args.String(0);
    std::fwrite(text.data(), 1, text.size(), m_file.get());
    return CScriptValue();
}

// Up to and including the next LF; "" at the end of the file.
CScriptValue CFileObject::ReadLine(const CScriptArgs&)
{
    char line[kMaxLine + 1];
    if (!std::fgets(line, sizeof line, m_file.get()))
        return CScriptValue(std::string());
    return CScriptValue(std::string(line));
}

// Up to `count` bytes, ending at the first NUL byte.
CScriptValue CFileObject::Read(const CScriptArgs& args)
{
    const int32_t count = args.Number(0);
    if (count < 1)
        throw CScriptException(ScriptError::InvalidParameters, "Read");
    std::string bytes(std::min(static_cast<size_t>(count), ScriptLimits::kMaxStringLength), '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), m_file.get()));
    bytes.resize(std::strlen(bytes.c_str()));
    return CScriptValue(std::move(bytes));
}

CScriptValue CFileObject::Close(const CScriptArgs&)
{
    m_file.reset();
    return CScriptValue();
}
