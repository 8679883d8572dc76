#pragma once
// The Telnet connection ("HostType" 0): a TCP connection to "HostName" and "Port", directly
// or through a Telnet proxy ("Proxy", whose port is kept in "Speed"), that strips and answers
// the host's option negotiation and doubles IAC bytes on output.
//
// Threads: as every transport (CTransport). The I/O thread's message queue is created with
// the transport, before the thread starts, so that nothing posted to it (an abort, a wake-up,
// a socket event) is lost.

#include "platform/CThreadMessageQueue.h"
#include "transport/CSocketChannel.h"
#include "transport/CTelnetFilter.h"
#include "transport/CTelnetOptions.h"
#include "transport/CTransport.h"

#include <array>

class CTelnetTransport : public CTransport, private ITelnetCommands {
public:
    static constexpr size_t kReceiveBlock = 1024;
    // Output is IAC-doubled in blocks of this many bytes.
    static constexpr size_t kWriteBlock = 1024;

    CTelnetTransport(CVT420Terminal& terminal, ITransportSite& site);

    bool Startup() override;
    bool Open(const CSettings& settings) override;
    bool Close() override;
    bool Abort() override;
    bool ReceiveStep() override;
    void Wake() override;
    bool Write(const uint8_t* bytes, size_t n) override;
    bool ApplySettings(const CSettings& settings) override;
    std::string GetName(const CSettings& settings) const override;

    // The error number of the last failed connect (the proxy's, when there is one).
    int LastConnectError() const { return m_channel.LastError(); }

private:
    bool OpenThroughProxy(const CSettings& settings, const std::string& host, int port);
    // One block from the host through the filter into the ring: the count received, 0 when
    // the connection has ended, or CSocketChannel::kWoken.
    int ReceiveBlock();
    size_t FilterReceived(size_t n);
    bool LocalOnly();
    // Protocol bytes of the client (answers, the proxy request), sent as they are.
    bool SendRaw(std::string_view bytes);

    // ITelnetCommands
    void Negotiate(uint8_t verb, uint8_t option) override;
    void Subnegotiate(uint8_t option, const uint8_t* data, size_t n) override;

    CThreadMessageQueue m_queue;   // the I/O thread's messages
    CSocketChannel m_channel{m_queue};
    // I/O thread only.
    CTelnetFilter m_filter;
    CTelnetOptions m_options;
    std::array<uint8_t, kReceiveBlock> m_received{};
};
