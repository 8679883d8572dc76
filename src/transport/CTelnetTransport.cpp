#include "transport/CTelnetTransport.h"

#include "platform/CStateLock.h"
#include "settings/CSettings.h"
#include "transport/ITransportSite.h"

#include <algorithm>
#include <array>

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

// Telnet has no connect time limit of its own: the system's applies.
CTelnetTransport::CTelnetTransport(ITransportSite& site)
    : CSocketTransport(site, kWaitForever), m_options(site.Settings())
{
}

// The filter keeps the state of the host's byte stream across receives: a command split
// across two of them is completed in the second. The option answers read and follow the
// live settings (window size, terminal type, echo).
void CTelnetTransport::OnReceived(uint8_t* bytes, size_t n)
{
    size_t data;
    {
        std::lock_guard lock(Site().StateLock());
        data = m_filter.Filter(bytes, n, *this);
    }
    PutReceived(bytes, data);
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
    if (!bytes.empty())
        SendDroppable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kAnswerLimit);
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
