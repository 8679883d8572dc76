#include "transport/CEchoTransport.h"

#include "settings/CSettings.h"
#include "transport/ITransportSite.h"

// Local bytes are delivered like looped-back ones; the loop is stopped only by Stop.
bool CEchoTransport::ReceiveStep()
{
    return Loop().Wait(CPollLoop::kNoDescriptor, 0, CDeadline(kWaitForever)).wakeup != CPollLoop::Wakeup::Stopped;
}

// Bytes that do not fit into the ring are dropped; the line itself never breaks.
bool CEchoTransport::Write(const uint8_t* bytes, size_t n)
{
    PutReceived(bytes, n);
    Wake();
    return true;
}

bool CEchoTransport::ApplySettings(const CSettings& settings)
{
    if (settings.GetInt(Setting::HostType) == HOST_ECHO)
        return true;
    Site().ShowMessage(kRestartNeeded);
    return false;
}
