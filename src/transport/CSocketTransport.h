#pragma once
// What every connection over one TCP socket shares: the socket channel on the I/O thread's
// poll loop, Open (to "HostName" and "Port", directly or through a Telnet proxy, "Proxy",
// whose port is kept in "Speed"), the receive step, and the bounded paths of output. A kind
// of socket connection adds its protocol: OnReceived takes in what the host sent, Write
// turns the user's bytes into what the host is sent, through SendData.
//
// The receive step is the I/O thread's turn of its poll loop: it flushes queued output,
// reads what the socket has, and otherwise waits in the loop; room to send flushes the
// queue, bytes read go to OnReceived and then to the delivery, a wake-up (local bytes in the
// ring) goes to the delivery, the peer's end, an error or a stop end the connection.
//
// A host that does not read what it is sent cannot make the send queue grow without end:
// bytes from the user and from scripts wait for room (CSocketChannel::kBacklogLimit); the
// replies that the I/O thread makes, which cannot wait, are refused beyond
// CSocketChannel::kBacklogHardLimit. A host that takes nothing for kSendStallLimit while a
// sender waits, or that leaves the hard limit unread, has its connection ended with the
// message kHostNotReading: nothing written is dropped without the user being told.
//
// Threads: as every transport (CTransport). A sender on the UI thread waits for room through
// the dispatcher, serving the calls of other threads meanwhile; the I/O thread never waits
// for room.

#include "transport/CSocketChannel.h"
#include "transport/CTransport.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

// How a kind of socket connection wants its socket served (see CSocketChannel).
struct SocketUse {
    bool gatherFloods = true;   // a flood's reads are gathered
    bool noDelay = false;       // each send leaves at once
};

class CSocketTransport : public CTransport {
public:
    // The most bytes one read takes from the socket, unless the kind of connection says
    // otherwise: what the host sends goes into the receive ring whole.
    static constexpr size_t kReceiveBlock = CTransport::kChunkSize;
    // How long a sender waits for room while the host takes nothing, before the connection
    // is ended.
    static constexpr std::chrono::seconds kSendStallLimit{10};
    static constexpr const char* kHostNotReading =
        "The remote host does not take what is sent to it. The connection is closed; what was not sent is lost.";

    bool Startup() override { return true; }
    bool Open(const CSettings& settings) override;
    bool Close() override;
    bool Abort() override;
    bool ReceiveStep() override;

    // The error number of the last failed connect (the proxy's, when there is one).
    int LastConnectError() const { return m_channel.LastError(); }
    // The most bytes the send queue has held.
    size_t BacklogPeak() const { return m_channel.BacklogPeak(); }

protected:
    // `connectTimeLimit` bounds the look-up and connect of Open (kWaitForever: the system's
    // own limits); `receiveBlock` is the most bytes one read takes.
    CSocketTransport(ITransportSite& site, std::chrono::milliseconds connectTimeLimit,
                     size_t receiveBlock = kReceiveBlock, SocketUse use = {});

    // I/O thread: `n` bytes from the host, which may be changed in place; what is to be
    // shown goes into the ring with PutReceived.
    virtual void OnReceived(uint8_t* bytes, size_t n) = 0;
    // Bytes for the host, from any thread: false when they were not all taken.
    bool SendData(const uint8_t* bytes, size_t n);
    // Never waits: bytes for the host that are dropped whole when the send queue would then
    // hold more than `limit`.
    void SendDroppable(const uint8_t* bytes, size_t n, size_t limit);

private:
    bool OpenThroughProxy(const CSettings& settings, const std::string& host, int port);
    // One block from the host through OnReceived.
    CSocketChannel::ReceiveResult ReceiveBlock();

    const std::chrono::milliseconds m_connectTimeLimit;
    CSocketChannel m_channel{Loop()};
    std::vector<uint8_t> m_received;   // I/O thread
    // Set when a send was refused because the host does not read; the I/O thread then tells
    // the user and ends the connection.
    std::atomic<bool> m_hostNotReading{false};
};
