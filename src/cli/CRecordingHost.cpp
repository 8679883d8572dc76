#include "cli/CRecordingHost.h"

#include "settings/KeyString.h"

void CRecordingHost::Add(std::string request)
{
    m_requests.push_back(std::move(request));
}

void CRecordingHost::SendToHost(std::string_view bytes)
{
    m_replies.append(bytes);
}

void CRecordingHost::WarningBell()
{
    Add("bell");
}

void CRecordingHost::RequestZModemReceive()
{
    Add("zmodem-receive");
}

void CRecordingHost::PrintScreenLines(int first, int last)
{
    Add("print-screen " + std::to_string(first) + " " + std::to_string(last));
}

void CRecordingHost::PrintCursorLine(int row)
{
    Add("print-cursor-line " + std::to_string(row));
}

void CRecordingHost::SetAutoPrint(bool on)
{
    Add(on ? "auto-print on" : "auto-print off");
}

void CRecordingHost::SetPrinterController(bool on)
{
    if (!on && !m_printed.empty()) {
        Add("printer-data " + EncodeKeyString(m_printed));
        m_printed.clear();
    }
    Add(on ? "printer-controller on" : "printer-controller off");
}

void CRecordingHost::PrinterByte(uint8_t b)
{
    m_printed += static_cast<char>(b);
}

void CRecordingHost::StartScript(std::string_view text, bool isFile, bool startedByHost)
{
    std::string request = "script ";
    request += startedByHost ? "host" : "user";
    request += isFile ? "-file " : " ";
    request.append(text);
    Add(std::move(request));
}
