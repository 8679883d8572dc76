#pragma once
// The SSH2 servers other than OpenSSH for the tests, each in its default configuration,
// started by tests/peers/ssh-daemon on 127.0.0.1 ("dropbear" or "tinysshd"; ScriptPeer).
// Run as root, the test user SshPeer::kUser logs in with SshPeer::kPassword (dropbear) or
// with a key given to AuthorizeKeys.

#include "ScriptPeer.h"
#include "SshPeer.h"

#include <fstream>
#include <string>

class SshDaemonPeer : public ScriptPeer {
public:
    explicit SshDaemonPeer(const std::string& kind) : ScriptPeer("ssh-daemon", kind) {}

    // Why `kind` cannot run here; empty when it can.
    static std::string WhyNot(const std::string& kind)
    {
        const std::string binary = "/usr/sbin/" + kind;
        if (access(binary.c_str(), X_OK) != 0)
            return binary + " is not installed (scripts/install-deps installs it)";
        if (!SshPeer::CanLogIn())
            return "the test user exists only for a server started as root";
        return "";
    }

    // Replaces the test user's authorized_keys with `lines`.
    void AuthorizeKeys(const std::string& lines) const
    {
        std::ofstream(Folder() / "home/.ssh/authorized_keys", std::ios::binary) << lines;
    }
    // What the servers logged (socat's lines and the servers' standard error).
    std::string Log() const { return ReadWholeFile(Folder() / "listen.log"); }
};
