#pragma once
// A keyboard host with no session: collects the bytes the keyboard sends and names, in
// order, what else it asks for.

#include "terminal/IKeyboardHost.h"

#include <string>
#include <vector>

class CRecordingKeyboardHost : public IKeyboardHost {
public:
    void Send(std::string_view bytes) override;
    void RunMenuCommand(std::string_view path) override;
    void RunScript(std::string_view text) override;
    void RunScriptFile(std::string_view path) override;
    void Beep() override;
    void PressNumLock() override;

    const std::string& Sent() const { return m_sent; }
    // "menu PATH", "script TEXT", "script-file PATH" (texts in the key-string notation),
    // "beep", "numlock".
    const std::vector<std::string>& Requests() const { return m_requests; }
    void Clear();

private:
    std::string m_sent;
    std::vector<std::string> m_requests;
};
