#pragma once
// Real Telnet peers for the tests, started by tests/peers/telnet-server on a free port of the
// loopback address and stopped (SIGTERM to the PID it was started with) when the object
// goes: busybox's telnetd, inetutils' telnetd (both with a shell, no log-in, or through
// tests/peers/telnet-login-server with a real log-in), and a Telnet proxy that logs each
// request line. Each peer also ends by itself after its lifetime.
//
// The shells are started with the prompt "peer> " (ShellPrompt).

#include "ScriptPeer.h"

#include <string>

class TelnetPeer : public ScriptPeer {
public:
    enum class Family { IPv4, IPv6 };

    static constexpr const char* kShellPrompt = "peer>";

    // `kind`: "busybox", "inetutils" or "proxy" of `server`, the script in tests/peers that
    // starts it ("telnet-login-server" offers busybox and inetutils with a real log-in).
    explicit TelnetPeer(const std::string& kind, Family family = Family::IPv4, const char* server = "telnet-server")
        : ScriptPeer(server, kind, {family == Family::IPv6 ? "ipv6" : "ipv4"}), m_family(family)
    {
    }

    std::string Host() const { return m_family == Family::IPv6 ? "::1" : "127.0.0.1"; }
    // The proxy's log of request lines.
    std::string Requests() const { return ReadWholeFile(Folder() / "requests"); }

private:
    const Family m_family;
};
