#include "transport/CEchoTransport.h"

#include "settings/CSettings.h"
#include "transport/ITransportSite.h"

bool CEchoTransport::Abort()
{
    m_event.Set();
    return true;
}

bool CEchoTransport::ReceiveStep()
{
    m_event.Wait();
    return State() != TransportState::Closing;
}

// Local bytes are delivered like looped-back ones.
void CEchoTransport::Wake()
{
    m_event.Set();
}

// Bytes that do not fit into the ring are dropped; the line itself never breaks.
bool CEchoTransport::Write(const uint8_t* bytes, size_t n)
{
    PutReceived(bytes, n);
    m_event.Set();
    return true;
}

bool CEchoTransport::ApplySettings(const CSettings& settings)
{
    if (settings.GetInt(Setting::HostType) == HOST_ECHO)
        return true;
    Site().ShowMessage(kRestartNeeded);
    return false;
}
