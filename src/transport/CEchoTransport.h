#pragma once
// The loopback line ("Local"): what is written comes back as received data.

#include "transport/CTransport.h"

class CEchoTransport : public CTransport {
public:
    using CTransport::CTransport;

    bool Startup() override { return true; }
    bool Open(const CSettings&) override { return true; }
    bool Close() override { return true; }
    bool Abort() override;
    bool ReceiveStep() override;
    void Wake() override;
    bool Write(const uint8_t* bytes, size_t n) override;
    bool ApplySettings(const CSettings& settings) override;
    std::string GetName(const CSettings&) const override { return "Echo"; }

private:
    CEvent m_event{CEvent::Mode::Auto};   // bytes wait in the ring, or the line is aborted
};
