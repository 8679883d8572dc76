#pragma once
// A file for the sender to send, so that the protocol core itself does no I/O. CSendFile
// reads one from the file system.
//
// Threads: called on the transfer's thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class IZModemSource {
public:
    virtual ~IZModemSource() = default;

    // The name to send: no folder parts.
    virtual const std::string& Name() const = 0;
    virtual int64_t Size() const = 0;
    // Seconds since 1970; -1 when unknown.
    virtual int64_t Modified() const = 0;
    // Up to `buffer.size()` bytes from `offset` into `buffer`: how many (fewer only at the
    // end of the file), or -1 on a read error, with the reason in Error().
    virtual ptrdiff_t ReadAt(int64_t offset, std::span<uint8_t> buffer) = 0;
    virtual std::string Error() const = 0;
};
