#include "transport/CTelnetTransport.h"

#include "platform/CStateLock.h"
#include "platform/CUiDispatcher.h"
#include "settings/CSettings.h"
#include "transport/CSocketSink.h"
#include "transport/ITransportSite.h"

#include <algorithm>

namespace {

// Copies `n` bytes to `out` with every IAC written twice; returns the length written.
size_t DoubleIac(const uint8_t* bytes, size_t n, uint8_t* out)
{
    size_t length = 0;
    for (const uint8_t* b = bytes; b < bytes + n; ++b) {
        out[length++] = *b;
        if (*b == TELNET_IAC)
            out[length++] = TELNET_IAC;
    }
    return length;
}

} // namespace

CTelnetTransport::CTelnetTransport(CVT420Terminal& terminal, ITransportSite& site)
    : CTransport(terminal, site), m_options(site.Settings())
{
    // A running transfer learns when what it wrote has left.
    m_channel.SetDrainedCallback([this] {
        if (ITransfer* transfer = Site().Transfer())
            transfer->OutputDrained();
    });
}

bool CTelnetTransport::Startup()
{
    return CSocketSink::Instance().StartSockets();
}

bool CTelnetTransport::Open(const CSettings& settings)
{
    if (!m_channel.Create())
        return false;
    const std::string host = settings.GetString(Setting::HostName);
    const int port = settings.GetInt(Setting::Port);
    const bool opened = settings.GetString(Setting::Proxy).empty() ? m_channel.Connect(host, port)
                                                                    : OpenThroughProxy(settings, host, port);
    if (!opened)
        m_channel.CloseSocket();
    return opened;
}

// The proxy greets first; then it is told the host in exactly one line "host port\n", and
// relays from there on. The greeting is kept for display. A proxy that ends the connection
// instead of greeting has failed the connection.
bool CTelnetTransport::OpenThroughProxy(const CSettings& settings, const std::string& host, int port)
{
    if (!m_channel.Connect(settings.GetString(Setting::Proxy), settings.GetInt(Setting::Speed)))
        return false;
    int received;
    while ((received = ReceiveBlock()) == CSocketChannel::kWoken) {
    }
    const std::string request = host + " " + std::to_string(port) + "\n";
    return received > 0 && m_channel.SendBytes(reinterpret_cast<const uint8_t*>(request.data()), request.size());
}

bool CTelnetTransport::Close()
{
    m_channel.CloseSocket();
    return true;
}

bool CTelnetTransport::Abort()
{
    m_channel.PostAbort();
    return true;
}

void CTelnetTransport::Wake()
{
    m_channel.PostWake();
}

// Local-echo bytes are already in the ring when a wake-up ends the wait: they are delivered
// as typed. They do not pass the Telnet filter, which holds the state of the host's byte
// stream: a command of the host split across two receives must not take in typed bytes.
//
// A send refused because the host does not read ends the connection here, between two
// deliveries, where the I/O thread can wait for the user to read the message.
bool CTelnetTransport::ReceiveStep()
{
    const int received = ReceiveBlock();
    if (m_hostNotReading.exchange(false)) {
        Site().ShowMessage(kHostNotReading);
        return false;
    }
    return received > 0 || received == CSocketChannel::kWoken;
}

int CTelnetTransport::ReceiveBlock()
{
    const int n = m_channel.Receive(m_received.data(), m_received.size());
    if (n > 0)
        PutReceived(m_received.data(), FilterReceived(static_cast<size_t>(n)));
    return n;
}

// The option answers read and follow the live settings (window size, terminal type, echo).
size_t CTelnetTransport::FilterReceived(size_t n)
{
    std::lock_guard lock(Site().StateLock());
    return m_filter.Filter(m_received.data(), n, *this);
}

bool CTelnetTransport::Write(const uint8_t* bytes, size_t n)
{
    if (State() != TransportState::Connected)
        return false;
    if (SettingValue(Setting::Local) != 0)
        return true;
    if (std::find(bytes, bytes + n, TELNET_IAC) == bytes + n)
        return SendData(bytes, n);
    for (size_t start = 0; start < n; start += kWriteBlock) {
        std::array<uint8_t, 2 * kWriteBlock> doubled;
        const size_t length = DoubleIac(bytes + start, std::min(kWriteBlock, n - start), doubled.data());
        if (!SendData(doubled.data(), length))
            return false;
    }
    return true;
}

// The I/O thread empties the send queue, so it never waits for room: what it sends (the
// terminal's replies) is refused only when the host has left the hard limit unread. Other
// threads wait for room through the dispatcher, which on the UI thread serves the calls of
// other threads meanwhile; they are refused when the host has taken nothing for the stall
// limit.
bool CTelnetTransport::SendData(const uint8_t* bytes, size_t n)
{
    const CSocketChannel::SendResult result =
        m_channel.OnOwnerThread()
            ? m_channel.SendWithin(bytes, n, CSocketChannel::kBacklogHardLimit)
            : m_channel.SendWaiting(bytes, n, [this](CEvent& room, auto timeout) { Site().Ui().Wait(room, timeout); },
                                    kSendStallLimit);
    if (result == CSocketChannel::SendResult::Refused) {
        m_hostNotReading = true;
        Wake();
    }
    return result == CSocketChannel::SendResult::Sent;
}

bool CTelnetTransport::ApplySettings(const CSettings&)
{
    Site().ShowMessage(kRestartNeeded);
    return true;
}

std::string CTelnetTransport::GetName(const CSettings& settings) const
{
    return settings.GetString(Setting::HostName);
}

// A host that has left kAnswerLimit bytes unread has no use for further answers, and one that
// keeps asking must not make the queue grow.
void CTelnetTransport::SendAnswer(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!bytes.empty())
        m_channel.SendWithin(data, bytes.size(), kAnswerLimit);
}

void CTelnetTransport::Negotiate(uint8_t verb, uint8_t option)
{
    Site().CaptureTelnetOption(verb, option);
    SendAnswer(m_options.Negotiate(verb, option));
}

void CTelnetTransport::Subnegotiate(uint8_t option, const uint8_t* data, size_t n)
{
    SendAnswer(m_options.Subnegotiate(option, data, n));
}
