#pragma once
// Where a printer job's bytes go: a raw print queue, a port device or rendered pages. One
// job per object: Open, any number of Writes, Close. Used only by the printer channel's
// worker thread (CPrinterChannel), never by the terminal's thread, since each call may wait
// for the print system or the device.

#include <cstddef>
#include <cstdint>

class IPrinterOutput {
public:
    virtual ~IPrinterOutput() = default;

    // Starts the job; false with the system's error code in `error`.
    virtual bool Open(int& error) = 0;
    // False when the bytes could not be written; the job stays open.
    virtual bool Write(const uint8_t* bytes, size_t n) = 0;
    // Ends the job: what was written goes to the printer.
    virtual void Close() = 0;
};
