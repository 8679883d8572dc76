#pragma once
// A session document as its scripts' `term` and `sys` objects see it.

#include "script/IScriptSession.h"

class CVT420Doc;

class CDocScriptSession : public IScriptSession {
public:
    explicit CDocScriptSession(CVT420Doc& doc) : m_doc(doc) {}

    CUiDispatcher& Ui() override;
    IUserPrompt& Prompt() override;
    CSettings& Settings() override;
    CStateLock& StateLock() override;
    void ActOnSettingsChanges() override;
    const CVT420Terminal& Terminal() override;
    CKeyMap& KeyMap() override;
    void ClearScreen() override;
    void Capture(const std::string& path) override;
    bool PostMenuCommand(std::string_view path) override;
    void PostLoadSession(const std::string& path) override;
    void Send(std::string_view bytes) override;
    void SendLocal(std::string_view bytes) override;
    void SendBreak() override;
    void Disconnect() override;

private:
    CVT420Doc& m_doc;
};
