#pragma once
// A real ssh-agent for the tests: in the foreground on a socket in a folder of its own,
// stopped by its PID when the object goes; keys made by ssh-keygen are added with ssh-add.

#include "RunProcess.h"
#include "TempFolder.h"
#include "ssh/SshKeyText.h"

#include <signal.h>
#include <spawn.h>

#include <filesystem>
#include <string>
#include <thread>

class CTestAgent {
public:
    CTestAgent()
    {
        const char* argv[] = {"ssh-agent", "-D", "-a", m_socket.c_str(), nullptr};
        if (posix_spawnp(&m_pid, "ssh-agent", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        for (int i = 0; i < 500 && !std::filesystem::exists(m_socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~CTestAgent() { Stop(); }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        WaitForExit(m_pid, std::chrono::seconds(10));
        m_pid = -1;
    }

    const std::string& Socket() const { return m_socket; }
    const TempFolder& Folder() const { return m_folder; }

    // Makes a key with ssh-keygen and adds it; its public blob.
    CByteBlock AddKey(const std::string& name, const std::string& options)
    {
        const std::string path = m_folder / name;
        const ProcessResult made = RunProcess("ssh-keygen -q " + options + " -N '' -C " + name + " -f " + path);
        EXPECT_EQ(made.status, 0) << made.err;
        const ProcessResult added = RunProcess("SSH_AUTH_SOCK=" + m_socket + " ssh-add " + path);
        EXPECT_EQ(added.status, 0) << added.err;
        const std::string line = ReadWholeFile(path + ".pub");
        const size_t start = line.find(' ') + 1;
        return DecodeBase64(line.substr(start, line.find(' ', start) - start));
    }

private:
    TempFolder m_folder;
    std::string m_socket = m_folder / "agent.sock";
    pid_t m_pid = -1;
};
