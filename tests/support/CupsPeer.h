#pragma once
// A private CUPS scheduler for the printing tests, started by tests/peers/cups-server in a
// fresh folder with the queues it names (the first is the default) and stopped when the object
// goes. While it runs, CUPS_SERVER points this process's print calls at it. Each queue writes
// job N to "<folder>/<queue>.N.prn".

#include "RunProcess.h"
#include "TempFolder.h"

#include "platform/CDeadline.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

class CupsPeer {
public:
    static constexpr int kLifetimeSeconds = 300;

    explicit CupsPeer(const std::vector<std::string>& queues)
    {
        const std::string script = BRINDLARK_SOURCE_DIR "/tests/peers/cups-server";
        const std::string lifetime = std::to_string(kLifetimeSeconds);
        const std::string log = m_dir / "start.log";
        std::vector<const char*> argv{script.c_str(), m_dir.Path().c_str(), lifetime.c_str()};
        for (const std::string& queue : queues)
            argv.push_back(queue.c_str());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, script.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        const CDeadline deadline(std::chrono::seconds(30));
        while (m_pid > 0 && !std::filesystem::exists(m_dir / "ready") && !deadline.Passed())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        setenv("CUPS_SERVER", Socket().c_str(), 1);
    }
    ~CupsPeer()
    {
        unsetenv("CUPS_SERVER");
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            WaitForExit(m_pid, std::chrono::seconds(30));
        }
    }
    CupsPeer(const CupsPeer&) = delete;
    CupsPeer& operator=(const CupsPeer&) = delete;

    bool Ready() const { return std::filesystem::exists(m_dir / "ready"); }
    std::string StartLog() const { return ReadWholeFile(m_dir / "start.log"); }
    std::string Socket() const { return m_dir / "cups.sock"; }

    // Runs a CUPS command (lpadmin, cupsdisable, ...) against this scheduler.
    bool Command(const std::string& line) const
    {
        return RunProcess("CUPS_SERVER=" + Socket() + " " + line).status == 0;
    }

    // The jobs `queue` has printed, in job order, once the scheduler has no job left to do.
    std::vector<std::string> PrintedJobs(const std::string& queue) const
    {
        const CDeadline deadline(std::chrono::seconds(30));
        while (!RunProcess("CUPS_SERVER=" + Socket() + " lpstat -o").out.empty() && !deadline.Passed())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::map<int, std::string> jobs;
        const std::string prefix = queue + ".";
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
            const std::string name = entry.path().filename();
            if (name.starts_with(prefix) && name.ends_with(".prn"))
                jobs[std::stoi(name.substr(prefix.size()))] = ReadWholeFile(entry.path());
        }
        std::vector<std::string> printed;
        for (auto& [id, bytes] : jobs)
            printed.push_back(std::move(bytes));
        return printed;
    }

private:
    TempFolder m_dir;
    pid_t m_pid = -1;
};
