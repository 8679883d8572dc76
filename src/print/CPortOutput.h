#pragma once
// Direct writes to a printer port device (/dev/lp<n>, or the device PrintJob names). The
// device must exist and be ready to take bytes when the job opens: a fifo without a reader
// refuses the open instead of holding it. Writes wait for the device.

#include "print/IPrinterOutput.h"

#include <string>

class CPortOutput : public IPrinterOutput {
public:
    explicit CPortOutput(std::string path) : m_path(std::move(path)) {}
    ~CPortOutput() override;

    std::string Open() override;
    bool Write(const uint8_t* bytes, size_t n) override;
    void Close() override;

private:
    const std::string m_path;
    int m_fd = -1;
};
