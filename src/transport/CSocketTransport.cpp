#include "transport/CSocketTransport.h"

#include "platform/CUiDispatcher.h"
#include "settings/CSettings.h"
#include "transport/ITransportSite.h"

CSocketTransport::CSocketTransport(ITransportSite& site, std::chrono::milliseconds connectTimeLimit,
                                   size_t receiveBlock, SocketUse use)
    : CTransport(site), m_connectTimeLimit(connectTimeLimit), m_received(receiveBlock)
{
    m_channel.SetGathering(use.gatherFloods);
    m_channel.SetNoDelay(use.noDelay);
    // A running transfer learns when what it wrote has left.
    m_channel.SetDrainedCallback([this] {
        if (ITransfer* transfer = Site().Transfer())
            transfer->OutputDrained();
    });
}

bool CSocketTransport::Open(const CSettings& settings)
{
    const std::string host = settings.GetString(Setting::HostName);
    const int port = settings.GetInt(Setting::Port);
    const bool opened = settings.GetString(Setting::Proxy).empty() ? m_channel.Connect(host, port, m_connectTimeLimit)
                                                                    : OpenThroughProxy(settings, host, port);
    if (!opened)
        m_channel.Close();
    return opened;
}

// The proxy greets first; then it is told the host in exactly one line "host port\n", and
// relays from there on. The greeting is taken in like any bytes from the host, and so shown.
// A proxy that ends the connection instead of greeting has failed the connection.
bool CSocketTransport::OpenThroughProxy(const CSettings& settings, const std::string& host, int port)
{
    if (!m_channel.Connect(settings.GetString(Setting::Proxy), settings.GetInt(Setting::Speed), m_connectTimeLimit))
        return false;
    CSocketChannel::ReceiveResult greeting;
    do {
        greeting = ReceiveBlock();
    } while (greeting.kind == CSocketChannel::ReceiveResult::Kind::Woken);
    const std::string request = host + " " + std::to_string(port) + "\n";
    return greeting.kind == CSocketChannel::ReceiveResult::Kind::Received &&
           m_channel.SendBytes(reinterpret_cast<const uint8_t*>(request.data()), request.size());
}

bool CSocketTransport::Close()
{
    m_channel.Close();
    return true;
}

bool CSocketTransport::Abort()
{
    m_channel.Abort();
    return true;
}

// Local bytes are already in the ring when a wake-up ends the wait: they are delivered as
// typed, without passing OnReceived, which takes in the host's byte stream only.
//
// A send refused because the host does not read ends the connection here, between two
// deliveries, where the I/O thread can wait for the user to read the message.
bool CSocketTransport::ReceiveStep()
{
    const CSocketChannel::ReceiveResult received = ReceiveBlock();
    if (m_hostNotReading.exchange(false)) {
        Site().ShowMessage(kHostNotReading);
        return false;
    }
    return received.kind != CSocketChannel::ReceiveResult::Kind::Ended;
}

CSocketChannel::ReceiveResult CSocketTransport::ReceiveBlock()
{
    const CSocketChannel::ReceiveResult received = m_channel.Receive(m_received.data(), m_received.size());
    if (received.kind == CSocketChannel::ReceiveResult::Kind::Received)
        OnReceived(m_received.data(), received.count);
    return received;
}

// The I/O thread empties the send queue, so it never waits for room: what it sends (the
// terminal's replies) is refused only when the host has left the hard limit unread. Other
// threads wait for room through the dispatcher, which on the UI thread serves the calls of
// other threads meanwhile; they are refused when the host has taken nothing for the stall
// limit.
bool CSocketTransport::SendData(const uint8_t* bytes, size_t n)
{
    const CSocketChannel::SendResult result =
        OnIoThread() ? m_channel.SendWithin(bytes, n, CSocketChannel::kBacklogHardLimit)
                     : m_channel.SendWaiting(bytes, n, [this](CEvent& room, auto timeout) { Site().Ui().Wait(room, timeout); },
                                             kSendStallLimit);
    if (result == CSocketChannel::SendResult::Refused) {
        m_hostNotReading = true;
        Wake();
    }
    return result == CSocketChannel::SendResult::Sent;
}

void CSocketTransport::SendDroppable(const uint8_t* bytes, size_t n, size_t limit)
{
    m_channel.SendWithin(bytes, n, limit);
}
