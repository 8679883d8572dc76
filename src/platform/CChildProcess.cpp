#include "platform/CChildProcess.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A descriptor that becomes readable when the process ends; -1 without one (an old kernel).
int ProcessDescriptor(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int StatusOf(int waitStatus)
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

} // namespace

CChildProcess::CChildProcess(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (!argv.empty() && posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ) == 0)
        m_pid = pid;
    posix_spawnattr_destroy(&attributes);
}

CChildProcess::~CChildProcess()
{
    if (Started())
        EndGroup();
}

void CChildProcess::EndGroup()
{
    kill(-m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::optional<int> CChildProcess::Wait(const CEvent& giveUp)
{
    if (!Started())
        return std::nullopt;
    const int ended = ProcessDescriptor(m_pid);
    pollfd watched[] = {{ended, POLLIN, 0}, {giveUp.Handle(), POLLIN, 0}};
    while (!giveUp.IsSet()) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            close(ended);
            m_pid = -1;
            return StatusOf(status);
        }
        // Without a process descriptor (an old kernel) the wait looks again every 50 ms.
        poll(ended >= 0 ? watched : watched + 1, ended >= 0 ? 2 : 1, ended >= 0 ? -1 : 50);
    }
    if (ended >= 0)
        close(ended);
    EndGroup();
    return std::nullopt;
}
