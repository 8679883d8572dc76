#pragma once
// The `sys` object of a script: sounds, pauses, message and input boxes, files, commands,
// sessions and dates. `OpenFile` and `System` are protected: a script the host started may
// call them only while the session's "HostScript" setting is 1. Reading a property gives the
// empty value; setting one does nothing.

#include "script/CScriptObject.h"

class CScript;

class CSysObject : public CScriptObject {
public:
    static constexpr const char* kDefaultCaption = "Secure Brindlark";
    static constexpr const char* kInputBoxTitle = "Input Box";
    // Players tried in turn for PlaySound; with none of them installed it plays nothing.
    static constexpr const char* kSoundPlayers[] = {"paplay", "aplay", "pw-play"};

    explicit CSysObject(CScript& script) : m_script(script) {}

    CScriptValue GetProperty(std::string_view name, int index) override;
    void SetProperty(std::string_view name, const CScriptValue& value, int index) override;
    CScriptValue CallMethod(std::string_view name, const CScriptArgs& args) override;

private:
    CScriptValue PlaySound(const CScriptArgs& args);
    CScriptValue Sleep(const CScriptArgs& args);
    CScriptValue MessageBox(const CScriptArgs& args);
    CScriptValue OpenFile(const CScriptArgs& args);
    CScriptValue System(const CScriptArgs& args);
    CScriptValue LoadSession(const CScriptArgs& args);
    CScriptValue InputBox(const CScriptArgs& args);
    CScriptValue FormatDate(const CScriptArgs& args);

    // Error 1091 with the method's name for a host-started script while "HostScript" is 0.

    CScript& m_script;
};
