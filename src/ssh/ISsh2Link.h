#pragma once
// What the protocol layers above the packets (key exchange, authentication, channel) need
// from the connection core: sending a message and telling the owner something. The core
// decides when a message may go out: from the server's KEXINIT to the client's NEWKEYS it
// holds every message that a key exchange does not allow, and sends them behind NEWKEYS.
//
// Threads: as the connection core.

#include "ssh/CSsh2Event.h"

#include <cstdint>
#include <span>

class ISsh2Link {
public:
    virtual ~ISsh2Link() = default;
    // `payload` starts with its message number.
    virtual void SendMessage(std::span<const uint8_t> payload) = 0;
    virtual void Emit(CSsh2Event event) = 0;
    // Output of the shell: a Data event, or more bytes for the Data event last emitted while
    // the owner has not taken it yet, so that a read of many packets makes one event.
    virtual void EmitData(std::span<const uint8_t> bytes) = 0;
};
