#pragma once
// A terminal host with no connection: collects what the terminal sends and names, in order,
// what it asks of the rest of the program.

#include "terminal/ITerminalHost.h"

#include <string>
#include <vector>

class CRecordingHost : public ITerminalHost {
public:
    void SendToHost(std::string_view bytes) override;
    void WarningBell() override;
    void RequestZModemReceive() override;
    void PrintScreenLines(int first, int last) override;
    void PrintCursorLine(int row) override;
    void SetAutoPrint(bool on) override;
    void SetPrinterController(bool on) override;
    void PrinterByte(uint8_t b) override;
    void StartScript(std::string_view text, bool isFile, bool startedByHost) override;

    const std::string& Replies() const { return m_replies; }
    const std::vector<std::string>& Requests() const { return m_requests; }

private:
    void Add(std::string request);

    std::string m_replies;
    std::vector<std::string> m_requests;
    std::string m_printed;   // printer-controller bytes not yet reported
};
