#pragma once
// The Telnet connection ("HostType" 0): a socket connection (CSocketTransport) that strips
// and answers the host's option negotiation and doubles IAC bytes on output.
//
// Answers to the host's negotiation are no longer sent once kAnswerLimit bytes wait unread,
// so that a host that negotiates without reading cannot make the send queue grow; the other
// bounds of the queue are those of every socket connection.
//
// Threads: as every transport (CTransport). The option answers are made on the I/O thread,
// with the session's state lock held, since they read and follow the live settings.

#include "transport/CSocketTransport.h"
#include "transport/CTelnetFilter.h"
#include "transport/CTelnetOptions.h"

class CTelnetTransport : public CSocketTransport, private ITelnetCommands {
public:
    // Output is IAC-doubled in blocks of this many bytes.
    static constexpr size_t kWriteBlock = 1024;
    // The send queue up to which answers to the host's negotiation are queued: beyond what
    // the user's bytes may fill, so that a host that negotiates while a paste waits is still
    // answered.
    static constexpr size_t kAnswerLimit = CSocketChannel::kBacklogLimit + 16 * 1024;

    CTelnetTransport(ITransportSite& site);

    bool Write(const uint8_t* bytes, size_t n) override;
    bool ApplySettings(const CSettings& settings) override;
    std::string GetName(const CSettings& settings) const override;

private:
    void OnReceived(uint8_t* bytes, size_t n) override;
    // An answer to the host's negotiation, dropped when the host has left earlier ones unread.
    void SendAnswer(std::string_view bytes);

    // ITelnetCommands
    void Negotiate(uint8_t verb, uint8_t option) override;
    void Subnegotiate(uint8_t option, const uint8_t* data, size_t n) override;

    // I/O thread only.
    CTelnetFilter m_filter;
    CTelnetOptions m_options;
};
