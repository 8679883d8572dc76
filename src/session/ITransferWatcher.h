#pragma once
// What a session's file transfer reports as it runs: for the progress window, or for the
// command line's standard error. Called on the transfer's thread, one call at a time: an
// implementation that reaches the user interface posts to it. Outlives the transfers it
// watches.

#include "zmodem/IZModemHost.h"

#include <cstdint>
#include <string_view>

class ITransferWatcher {
public:
    virtual ~ITransferWatcher() = default;

    // A transfer begins; `sending` tells a send from a receive.
    virtual void TransferBegun(bool /*sending*/) {}
    // A file begins: its path here (received: in the receive folder; sent: as chosen) and
    // its size (-1: not known).
    virtual void FileBegun(std::string_view /*path*/, int64_t /*size*/) {}
    // Bytes of the current file that have gone across.
    virtual void Progress(int64_t /*bytes*/) {}
    // "Finished", "Error!", "Aborting ...".
    virtual void Status(std::string_view /*text*/) {}
    // The transfer is over; `message` says what went wrong, empty when nothing did.
    virtual void TransferEnded(ZModemResult /*result*/, std::string_view /*message*/) {}
};
