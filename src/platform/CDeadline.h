#pragma once
// The end of a wait: a point in time after which the wait gives up, or none at all.

#include <algorithm>
#include <chrono>

// A wait without a time limit.
inline constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

class CDeadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit CDeadline(std::chrono::milliseconds timeout)
        : m_forever(timeout == kWaitForever), m_end(m_forever ? Clock::time_point() : Clock::now() + timeout)
    {
    }

    // The time left, rounded up to whole milliseconds: kWaitForever without a limit, 0 once passed.
    std::chrono::milliseconds Left() const
    {
        if (m_forever)
            return kWaitForever;
        return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(m_end - Clock::now()));
    }

    bool Passed() const { return !m_forever && Clock::now() >= m_end; }

private:
    bool m_forever;
    Clock::time_point m_end;
};
