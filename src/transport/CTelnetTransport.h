#pragma once
// The Telnet connection ("HostType" 0): a TCP connection to "HostName" and "Port", directly
// or through a Telnet proxy ("Proxy", whose port is kept in "Speed"), that strips and answers
// the host's option negotiation and doubles IAC bytes on output.
//
// A host that does not read what it is sent cannot make the send queue grow without end:
// bytes from the user and from scripts wait for room (CSocketChannel::kBacklogLimit);
// answers to the host's negotiation are no longer sent once kAnswerLimit bytes wait unread;
// the terminal's replies, which the I/O thread makes and which therefore cannot wait, are
// refused beyond CSocketChannel::kBacklogHardLimit. A host that takes nothing for kSendStallLimit while a
// sender waits, or that leaves the hard limit unread, has its connection ended with the
// message kHostNotReading: nothing written is dropped without the user being told.
//
// Threads: as every transport (CTransport). The I/O thread's message queue is created with
// the transport, before the thread starts, so that nothing posted to it (an abort, a wake-up,
// a socket event) is lost. A sender on the UI thread waits for room through the dispatcher,
// serving the calls of other threads meanwhile; the I/O thread never waits for room.

#include "platform/CThreadMessageQueue.h"
#include "transport/CSocketChannel.h"
#include "transport/CTelnetFilter.h"
#include "transport/CTelnetOptions.h"
#include "transport/CTransport.h"

#include <array>
#include <atomic>
#include <chrono>

class CTelnetTransport : public CTransport, private ITelnetCommands {
public:
    static constexpr size_t kReceiveBlock = 1024;
    // Output is IAC-doubled in blocks of this many bytes.
    static constexpr size_t kWriteBlock = 1024;
    // How long a sender waits for room while the host takes nothing, before the connection
    // is ended.
    static constexpr std::chrono::seconds kSendStallLimit{10};
    // The send queue up to which answers to the host's negotiation are queued: beyond what
    // the user's bytes may fill, so that a host that negotiates while a paste waits is still
    // answered.
    static constexpr size_t kAnswerLimit = CSocketChannel::kBacklogLimit + 16 * 1024;
    static constexpr const char* kHostNotReading =
        "The remote host does not take what is sent to it. The connection is closed; what was not sent is lost.";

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
    // The most bytes the send queue has held.
    size_t BacklogPeak() const { return m_channel.BacklogPeak(); }

private:
    bool OpenThroughProxy(const CSettings& settings, const std::string& host, int port);
    // One block from the host through the filter into the ring: the count received, 0 when
    // the connection has ended, or CSocketChannel::kWoken.
    int ReceiveBlock();
    size_t FilterReceived(size_t n);
    // Bytes for the host, from any thread: false when they were not all taken.
    bool SendData(const uint8_t* bytes, size_t n);
    // An answer to the host's negotiation, dropped when the host has left earlier ones unread.
    void SendAnswer(std::string_view bytes);

    // ITelnetCommands
    void Negotiate(uint8_t verb, uint8_t option) override;
    void Subnegotiate(uint8_t option, const uint8_t* data, size_t n) override;

    CThreadMessageQueue m_queue;   // the I/O thread's messages
    CSocketChannel m_channel{m_queue};
    // I/O thread only.
    CTelnetFilter m_filter;
    CTelnetOptions m_options;
    std::array<uint8_t, kReceiveBlock> m_received{};
    // Set when a send was refused because the host does not read; the I/O thread then tells
    // the user and ends the connection.
    std::atomic<bool> m_hostNotReading{false};
};
