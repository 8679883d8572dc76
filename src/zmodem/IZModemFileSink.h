#pragma once
// Where the receiver puts the files it receives, one at a time, so that the protocol core
// itself does no I/O. CReceiveFolder writes them to a folder.
//
// Threads: called on the transfer's thread only.

#include <cstdint>
#include <span>
#include <string>

class IZModemFileSink {
public:
    virtual ~IZModemFileSink() = default;

    // Creates the file `name` (a bare name, no folder parts) for writing from its start,
    // replacing one of that name; false when it cannot, with the reason in Error().
    virtual bool Create(const std::string& name) = 0;
    // Appends to the file; false on a write error (the disk is full, ...).
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
    // Hands everything written so far to the system.
    virtual bool Flush() = 0;
    // Closes the file, keeping what was written; a complete file gets the modification time
    // `modified` (seconds since 1970) when it is not -1.
    virtual bool Close(bool complete, int64_t modified) = 0;
    // For the user: what failed and why, with the file's path.
    virtual std::string Error() const = 0;
};
