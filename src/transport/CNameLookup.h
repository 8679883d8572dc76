#pragma once
// The addresses of a host and port: a numeric address (IPv4 or IPv6) at once, a host name
// through the system resolver on a thread of its own, so that the thread that waits for it
// (in its poll loop, on Handle) can give up, when it is stopped or its time runs out, while
// the resolver is still busy.
//
// The lookup thread and the waiter share the lookup's state; the thread is detached and ends
// by itself when the resolver answers (within the resolver's own timeouts), also when the
// waiter has given up and gone, in which case the thread frees what was found.

#include "platform/CEvent.h"

#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int Family() const { return storage.ss_family; }
};

class CNameLookup {
public:
    // Starts the lookup of `host` (a name, or a numeric IPv4 or IPv6 address) for TCP `port`.
    // An empty host or a port outside 0..65535 finds nothing.
    // Destroying the object gives an unfinished lookup up.
    CNameLookup(const std::string& host, int port);
    CNameLookup(const CNameLookup&) = delete;
    CNameLookup& operator=(const CNameLookup&) = delete;

    // Readable (for poll()) once the lookup has finished.
    int Handle() const;
    bool Finished() const;
    // The addresses in the resolver's order; empty when the host was not found. Only once
    // Finished.
    const std::vector<SocketAddress>& Addresses() const;

private:
    struct State {
        std::vector<SocketAddress> addresses;   // written by the lookup thread before done
        CEvent done{CEvent::Mode::Manual};
    };

    std::shared_ptr<State> m_state;
};
