#pragma once
// What a ZModem transfer gives its owner: protocol bytes for the connection, and events for
// the progress window and the session. The transfer core calls it; the owner (the session's
// transfer object, tests, benchmarks) implements it.
//
// Threads: called on the thread that calls into the transfer, from within those calls.

#include <cstdint>
#include <string_view>

enum class ZModemResult : uint8_t {
    Completed,       // every file went across
    Cancelled,       // the user cancelled
    PeerCancelled,   // the other side cancelled or aborted
    FileError,       // a file could not be created, written or read here
    ProtocolError,   // the other side broke the protocol or stopped answering
};

class IZModemHost {
public:
    virtual ~IZModemHost() = default;

    // Bytes for the connection, to be written as they stand (no echo, no recording). In a
    // send, OutputDrained tells the transfer once they have gone.
    virtual void SendToHost(std::string_view bytes) = 0;
    // Host output that is not part of the protocol: what the host prints while a send waits
    // for the receiver to start. For the screen.
    virtual void ShowHostText(std::string_view /*text*/) {}
    // A file begins: the name it is stored or sent under, and its size (-1: not known).
    virtual void FileBegun(std::string_view /*name*/, int64_t /*size*/) {}
    // Bytes of the current file that have gone across.
    virtual void Progress(int64_t /*bytes*/) {}
    // Status for the progress window: "Finished", "Error!", "Aborting ...".
    virtual void Status(std::string_view /*text*/) {}
    // The transfer is over; no bytes go to it any more. `message` tells the user what went
    // wrong; it is empty when nothing did.
    virtual void Ended(ZModemResult /*result*/, std::string_view /*message*/) {}
};
