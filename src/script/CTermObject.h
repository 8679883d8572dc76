#pragma once
// The `term` object of a script: the session it runs in. Its properties are "CursorRow" and
// "CursorCol" (read only) and every setting by key name, set with change notification and
// acted on at once; its methods wait for and collect received text, send, read the screen,
// and drive the session (menu commands, key map, screen, capture, connection).

#include "script/CScriptObject.h"

class CScript;

class CTermObject : public CScriptObject {
public:
    explicit CTermObject(CScript& script) : m_script(script) {}

    CScriptValue GetProperty(std::string_view name, int index) override;
    void SetProperty(std::string_view name, const CScriptValue& value, int index) override;
    CScriptValue CallMethod(std::string_view name, const CScriptArgs& args) override;

private:
    CScriptValue Wait(const CScriptArgs& args);
    CScriptValue Send(const CScriptArgs& args);
    CScriptValue Get(const CScriptArgs& args);
    CScriptValue Screen(const CScriptArgs& args);
    CScriptValue DoMenu(const CScriptArgs& args);
    CScriptValue MapKey(const CScriptArgs& args);
    CScriptValue Clear(const CScriptArgs& args);
    CScriptValue SendLocal(const CScriptArgs& args);
    CScriptValue SendBreak(const CScriptArgs& args);
    CScriptValue Capture(const CScriptArgs& args);
    CScriptValue Disconnect(const CScriptArgs& args);
    CScriptValue UseTemplate(const CScriptArgs& args);

    CScript& m_script;
};
