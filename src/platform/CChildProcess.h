#pragma once
// A program run in a process of its own, in a process group of its own, for a thread that
// waits for its end together with an event that gives the wait up. Giving up ends the whole
// group (the program and whatever it started), so that nothing it started outlives the wait.

#include "platform/CEvent.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class CChildProcess {
public:
    // Starts argv[0], looked up in PATH, with the arguments `argv`.
    explicit CChildProcess(const std::vector<std::string>& argv);
    // A child that still runs is ended and reaped.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }

    // Waits until the program has ended and gives its exit status (128 + the signal's number
    // when a signal ended it); nullopt when `giveUp` was set first, after ending the group.
    std::optional<int> Wait(const CEvent& giveUp);

private:
    void EndGroup();

    pid_t m_pid = -1;
};
