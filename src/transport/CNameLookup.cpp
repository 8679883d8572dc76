#include "transport/CNameLookup.h"

#include <cstring>
#include <netdb.h>
#include <thread>

namespace {

constexpr int kLargestPort = 65535;

std::vector<SocketAddress> Lookup(const std::string& host, const std::string& service, int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | flags;
    addrinfo* found = nullptr;
    std::vector<SocketAddress> addresses;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
        return addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        SocketAddress address;
        address.length = a->ai_addrlen;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses;
}

} // namespace

CNameLookup::CNameLookup(const std::string& host, int port) : m_state(std::make_shared<State>())
{
    if (host.empty() || port < 0 || port > kLargestPort) {
        m_state->done.Set();
        return;
    }
    const std::string service = std::to_string(port);
    m_state->addresses = Lookup(host, service, AI_NUMERICHOST);
    if (!m_state->addresses.empty()) {
        m_state->done.Set();
        return;
    }
    std::thread([state = m_state, host, service] {
        state->addresses = Lookup(host, service, 0);
        state->done.Set();
    }).detach();
}

int CNameLookup::Handle() const
{
    return m_state->done.Handle();
}

// A successful wait, unlike IsSet, carries the lookup thread's writes to this thread.
bool CNameLookup::Finished() const
{
    return m_state->done.Wait(std::chrono::milliseconds(0));
}

const std::vector<SocketAddress>& CNameLookup::Addresses() const
{
    return m_state->addresses;
}
