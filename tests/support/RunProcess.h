#pragma once
// Runs a command line through the shell and collects its exit status and output, within a
// time limit: a command still running at its limit is killed with everything it started (its
// process group) and the test fails, so that no command can hang the test run. A test of a
// command's own deadline passes a limit above that deadline.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

struct ProcessResult {
    int status = -1;   // the exit status; -1 when a signal ended the command (or it was killed)
    std::string out;
    std::string err;
};

// Enough for every command of the tests that has no deadline of its own, on a loaded machine.
inline constexpr std::chrono::seconds kProcessLimit{60};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for `pid` until `limit` has passed; its wait status, or nothing at the limit.
inline std::optional<int> WaitForExit(pid_t pid, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(2 * pause, std::chrono::milliseconds(50))) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid)
            return raw;
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(pause);
    }
}

// Starts `argv` (argv[0] the program's path, null-terminated) in the background, reading
// nothing, its output and errors going to the file `log`; its process id, or -1 when it could
// not be started.
inline pid_t StartLogged(const char* const* argv, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// `command` is passed to /bin/sh, in a process group of its own; standard input comes from
// `input`.
inline ProcessResult RunProcess(const std::string& command, const std::string& input = {},
                                std::chrono::seconds limit = kProcessLimit)
{
    char dir[] = "/tmp/brindlark-run-XXXXXX";
    if (!mkdtemp(dir)) {
        ADD_FAILURE() << "cannot make a folder for the output of " << command;
        return {};
    }
    const std::string base = dir;
    std::ofstream(base + "/in", std::ios::binary) << input;
    const std::string in = base + "/in", out = base + "/out", err = base + "/err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    ProcessResult result;
    if (failed) {
        ADD_FAILURE() << "cannot start " << command;
    } else if (const std::optional<int> raw = WaitForExit(pid, limit)) {
        result.status = WIFEXITED(*raw) ? WEXITSTATUS(*raw) : -1;
    } else {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ADD_FAILURE() << "killed after " << limit.count() << " s: " << command;
    }
    result.out = ReadWholeFile(out);
    result.err = ReadWholeFile(err);
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return result;
}
