#pragma once
// A real peer for the tests, started by a script in tests/peers that runs the server behind
// socat on a free port of the loopback address, and stopped (SIGTERM to the PID it was
// started with) when the object goes. The script gets the arguments given and, last but one,
// a scratch folder of the peer's own; socat's log there, DIR/listen.log, names the port once
// it listens ("listening on ...:PORT"). Each peer also ends by itself after its lifetime.

#include "RunProcess.h"
#include "TempFolder.h"

#include "platform/CDeadline.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

extern char** environ;

class ScriptPeer {
public:
    static constexpr const char* kPeers = BRINDLARK_SOURCE_DIR "/tests/peers";

    // Runs tests/peers/`script` with `kind`, the peer's folder, then `more`.
    ScriptPeer(const std::string& script, const std::string& kind, const std::vector<std::string>& more = {})
    {
        const std::string path = std::string(kPeers) + "/" + script;
        std::vector<const char*> argv{path.c_str(), kind.c_str(), m_dir.Path().c_str()};
        for (const std::string& argument : more)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        m_pid = StartLogged(argv.data(), m_dir / "start.log");
        if (m_pid < 0) {
            m_error = "cannot start " + path;
            return;
        }
        WaitUntilListening();
    }

    ~ScriptPeer()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }

    ScriptPeer(const ScriptPeer&) = delete;
    ScriptPeer& operator=(const ScriptPeer&) = delete;

    // Empty once the peer listens; otherwise why it does not.
    const std::string& Error() const { return m_error; }
    int Port() const { return m_port; }
    const TempFolder& Folder() const { return m_dir; }

private:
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

    TempFolder m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_error;
};
