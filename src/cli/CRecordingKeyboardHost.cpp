#include "cli/CRecordingKeyboardHost.h"

#include "settings/KeyString.h"

void CRecordingKeyboardHost::Send(std::string_view bytes)
{
    m_sent.append(bytes);
}

void CRecordingKeyboardHost::RunMenuCommand(std::string_view path)
{
    m_requests.push_back("menu " + EncodeKeyString(path));
}

void CRecordingKeyboardHost::RunScript(std::string_view text)
{
    m_requests.push_back("script " + EncodeKeyString(text));
}

void CRecordingKeyboardHost::RunScriptFile(std::string_view path)
{
    m_requests.push_back("script-file " + EncodeKeyString(path));
}

void CRecordingKeyboardHost::Beep()
{
    m_requests.push_back("beep");
}

void CRecordingKeyboardHost::PressNumLock()
{
    m_requests.push_back("numlock");
}

void CRecordingKeyboardHost::Clear()
{
    m_sent.clear();
    m_requests.clear();
}
