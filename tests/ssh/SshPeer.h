#pragma once
// OpenSSH's sshd for the tests, started by tests/peers/ssh-server on 127.0.0.1 with one key
// exchange and one host-key algorithm (by default the legacy diffie-hellman-group1-sha1 and
// ssh-dss), the CBC ciphers given and hmac-sha1, and
// stopped (SIGTERM to the PID it was started with) when the object goes. The port is a free
// one found by binding port 0; should another process take it first, the server is started
// again on another.
//
// Run as root, the server lets the user kUser log in with kPassword, or with a key given to
// AuthorizeKeys whose algorithm its configuration accepts (CanLogIn).

#include "LoopbackListener.h"
#include "RunProcess.h"
#include "TempFolder.h"

#include "platform/CDeadline.h"
#include "ssh/SshKeyText.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// The one key exchange and host-key algorithm the server offers.
struct SshPeerAlgorithms {
    std::string kex = "diffie-hellman-group1-sha1";
    std::string hostKey = "ssh-dss";
};

class SshPeer {
public:
    static constexpr const char* kScript = BRINDLARK_SOURCE_DIR "/tests/peers/ssh-server";
    static constexpr const char* kSshd = "/usr/sbin/sshd";
    static constexpr const char* kUser = "brindlark";
    static constexpr const char* kPassword = "login-secret";
    static constexpr const char* kBanner = "Brindlark test server\n";

    static bool Installed() { return access(kSshd, X_OK) == 0; }
    static bool CanLogIn() { return geteuid() == 0; }
    // Why a test that logs in to this server cannot run here; empty when it can.
    static std::string WhyNoLogIn()
    {
        if (!Installed())
            return std::string(kSshd) + " is not installed (scripts/install-deps installs openssh-server)";
        if (!CanLogIn())
            return "the test user exists only for a server started as root";
        return "";
    }

    using Algorithms = SshPeerAlgorithms;

    // `ciphers`: the server's cipher list; `extraConfig`: more lines for its configuration.
    explicit SshPeer(const std::string& ciphers = "3des-cbc,aes128-cbc,aes256-cbc", const std::string& extraConfig = {},
                     Algorithms algorithms = {})
    {
        for (int attempt = 0; attempt < 3 && m_port == 0; ++attempt)
            Start(ciphers, extraConfig, algorithms);
    }

    ~SshPeer() { Stop(); }

    SshPeer(const SshPeer&) = delete;
    SshPeer& operator=(const SshPeer&) = delete;

    // Empty once the server listens; otherwise why it does not.
    const std::string& Error() const { return m_error; }
    int Port() const { return m_port; }
    std::string Log() const { return ReadWholeFile(m_dir / "sshd.log"); }
    // Replaces the keys that may log in: authorized_keys lines ("ssh-ed25519 BASE64").
    void AuthorizeKeys(const std::string& lines) const
    {
        std::ofstream(m_dir / "authorized_keys", std::ios::binary) << lines;
    }
    // The authorized_keys line ("ssh-dss BASE64") of an SSH2 public key text: its lines other
    // than the markers and headers.
    static std::string AuthorizedKeyLine(std::istream&& keyText)
    {
        std::string line, base64;
        while (std::getline(keyText, line))
            if (!line.starts_with("----") && line.find(':') == std::string::npos)
                base64 += line;
        return FormatOpenSshPublicKey(DecodeBase64(base64).Bytes(), "").value_or("");
    }
    // The host key's public blob, base64 as in the .pub file.
    std::string HostKeyBase64() const
    {
        std::istringstream pub(ReadWholeFile(m_dir / "host_key.pub"));
        std::string type, blob;
        pub >> type >> blob;
        return blob;
    }

private:

    void Start(const std::string& ciphers, const std::string& extraConfig, const Algorithms& algorithms)
    {
        Stop();
        std::filesystem::remove(m_dir / "host_key");
        std::filesystem::remove(m_dir / "host_key.pub");
        std::filesystem::remove(m_dir / "sshd.log");
        const std::string port = std::to_string(FreeLoopbackPort());
        const char* argv[] = {kScript,           m_dir.Path().c_str(),      port.c_str(),
                              ciphers.c_str(),   extraConfig.c_str(),       algorithms.kex.c_str(),
                              algorithms.hostKey.c_str(), nullptr};
        m_pid = StartLogged(argv, m_dir / "start.log");
        if (m_pid < 0) {
            m_error = std::string("cannot start ") + kScript;
            return;
        }
        WaitUntilListening(std::stoi(port));
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    void WaitUntilListening(int port)
    {
        const std::string listening = "Server listening on 127.0.0.1 port " + std::to_string(port) + ".";
        const CDeadline deadline(std::chrono::seconds(30));
        while (!deadline.Passed()) {
            if (Log().find(listening) != std::string::npos) {
                m_port = port;
                m_error.clear();
                return;
            }
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_error = "sshd ended: " + ReadWholeFile(m_dir / "start.log") + Log();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_error = "sshd did not listen within 30 s: " + Log();
    }

    TempFolder m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_error;
};
