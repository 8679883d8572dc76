#pragma once
// A file that a script opened with `sys.OpenFile`: one C stream, closed by `Close` or when
// the object goes (the script ends). Reading a property gives the empty value; setting one
// does nothing. Every method of a closed file is error 1084.

#include "script/CScriptObject.h"

#include <cstdio>
#include <memory>

class CFileObject : public CScriptObject {
public:
    // ReadLine reads at most this many bytes.
    static constexpr size_t kMaxLine = 254;

    explicit CFileObject(std::FILE* file) : m_file(file) {}

    CScriptValue GetProperty(std::string_view name, int index) override;
    void SetProperty(std::string_view name, const CScriptValue& value, int index) override;
    CScriptValue CallMethod(std::string_view name, const CScriptArgs& args) override;

private:
    struct Method;
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    CScriptValue Write(const CScriptArgs& args);
    CScriptValue ReadLine(const CScriptArgs& args);
    CScriptValue Read(const CScriptArgs& args);
    CScriptValue Close(const CScriptArgs& args);

    std::unique_ptr<std::FILE, CloseFile> m_file;
};
