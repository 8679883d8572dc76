#pragma once
// Real Telnet peers for the tests, started by tests/peers/telnet-server on a free port of the
// loopback address and stopped (SIGTERM to the PID it was started with) when the object
// goes: busybox's telnetd, inetutils' telnetd (both with a shell, no log-in, or through
// tests/peers/telnet-login-server with a real log-in), and a Telnet proxy that logs each
// request line. Each peer also ends by itself after its lifetime.
//
// The shells are started with the prompt "peer> " (ShellPrompt).

#include "RunProcess.h"
#include "TempFolder.h"

#include "platform/CDeadline.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

class TelnetPeer {
public:
    enum class Family { IPv4, IPv6 };

    static constexpr const char* kPeers = BRINDLARK_SOURCE_DIR "/tests/peers";
    static constexpr const char* kShellPrompt = "peer>";

    // `kind`: "busybox", "inetutils" or "proxy" of `server`, the script in tests/peers that
    // starts it ("telnet-login-server" offers busybox and inetutils with a real log-in).
    explicit TelnetPeer(const std::string& kind, Family family = Family::IPv4, const char* server = "telnet-server")
        : m_family(family)
    {
        const std::string script = std::string(kPeers) + "/" + server;
        const std::string familyName = family == Family::IPv6 ? "ipv6" : "ipv4";
        const std::string out = m_dir / "start.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const char* argv[] = {script.c_str(), kind.c_str(), m_dir.Path().c_str(), familyName.c_str(), nullptr};
        const int failed = posix_spawn(&m_pid, script.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed) {
            m_pid = -1;
            m_error = "cannot start " + script;
            return;
        }
        WaitUntilListening();
    }

    ~TelnetPeer()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }

    TelnetPeer(const TelnetPeer&) = delete;
    TelnetPeer& operator=(const TelnetPeer&) = delete;

    // Empty once the peer listens; otherwise why it does not.
    const std::string& Error() const { return m_error; }
    int Port() const { return m_port; }
    std::string Host() const { return m_family == Family::IPv6 ? "::1" : "127.0.0.1"; }
    // The proxy's log of request lines.
    std::string Requests() const { return ReadWholeFile(m_dir / "requests"); }

private:
    // The listener names its port in its log once it listens.
    void WaitUntilListening()
    {
        static const std::regex kListening("listening on .*:([0-9]+)\n");
        const CDeadline deadline(std::chrono::seconds(60));
        while (!deadline.Passed()) {
            std::smatch match;
            const std::string log = ReadWholeFile(m_dir / "listen.log");
            if (std::regex_search(log, match, kListening)) {
                m_port = std::stoi(match[1]);
                return;
            }
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_error = "the peer ended: " + ReadWholeFile(m_dir / "start.log") + log;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_error = "the peer did not listen within a minute";
    }

    const Family m_family;
    TempFolder m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_error;
};
