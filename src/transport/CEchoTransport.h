#pragma once
// The loopback line ("Local"): what is written comes back as received data. The I/O thread
// waits in its poll loop, without a descriptor, for the wake-up that a write or local bytes
// give.

#include "transport/CTransport.h"

class CEchoTransport : public CTransport {
public:
    using CTransport::CTransport;

    bool Startup() override { return true; }
    bool Open(const CSettings&) override { return true; }
    bool Close() override { return true; }
    bool ReceiveStep() override;
    bool Write(const uint8_t* bytes, size_t n) override;
    bool ApplySettings(const CSettings& settings) override;
    std::string GetName(const CSettings&) const override { return "Echo"; }
};
