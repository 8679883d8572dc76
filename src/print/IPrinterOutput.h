#pragma once
// Where a printer job's bytes go: a raw print queue, a port device or rendered pages. One
// job per object: Open, any number of Writes, Close. Used only by the printer channel's
// worker thread (CPrinterChannel), never by the terminal's thread, since each call may wait
// for the print system or the device.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class IPrinterOutput {
public:
    virtual ~IPrinterOutput() = default;

    static constexpr const char* kCannotInitialize = "Cannot initialize printer. Error code = %d";
    // kCannotInitialize with the system's error code.
    static std::string CannotInitialize(int error);

    // Starts the job; the message that says why it could not, or empty.
    virtual std::string Open() = 0;
    // False when the bytes could not be written; the job stays open.
    virtual bool Write(const uint8_t* bytes, size_t n) = 0;
    // A line of text; only page output prints lines (false elsewhere).
    virtual bool WriteLine(std::u16string_view /*text*/) { return false; }
    // Ends the job: what was written goes to the printer.
    virtual void Close() = 0;
};
