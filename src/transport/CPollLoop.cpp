#include "transport/CPollLoop.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <system_error>

namespace {

// The time-out argument of poll() for `left`.
int PollTimeout(std::chrono::milliseconds left)
{
    return left == kWaitForever ? -1 : static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
}

} // namespace

// Each flag is set before the control descriptor is signalled, and read after the waiter has
// cleared it: a signal that the waiter clears is always one whose flag it then sees.
void CPollLoop::Wake()
{
    m_woken = true;
    m_control.Set();
}

void CPollLoop::Rewatch()
{
    m_control.Set();
}

void CPollLoop::Stop()
{
    m_stopped = true;
    m_control.Set();
}

CPollLoop::Result CPollLoop::Wait(int fd, short events, const CDeadline& deadline)
{
    return Poll(fd, events, deadline, Wakes::End);
}

CPollLoop::Result CPollLoop::WaitReady(int fd, short events, const CDeadline& deadline)
{
    return Poll(fd, events, deadline, Wakes::Keep);
}

// A stop or a wake-up that has come already makes poll() only look: the control descriptor
// is cleared all the same, so that its signal does not end the next wait.
CPollLoop::Result CPollLoop::Poll(int fd, short events, const CDeadline& deadline, Wakes wakes)
{
    for (;;) {
        const bool pending = Stopped() || (wakes == Wakes::End && m_woken.load());
        std::chrono::milliseconds left = pending ? std::chrono::milliseconds(0) : deadline.Left();
        if (left.count() != 0 && m_beforeBlocking)
            left = std::min(left, m_beforeBlocking());
        pollfd fds[] = {{m_control.Handle(), POLLIN, 0}, {fd, events, 0}};
        if (poll(fds, 2, PollTimeout(left)) < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "poll failed");
        const bool signalled = fds[0].revents != 0;
        if (signalled)
            m_control.Reset();
        if (Stopped())
            return {Wakeup::Stopped};
        if (TakeWake(wakes))
            return {Wakeup::Woken};
        if (fds[1].revents != 0)
            return {Wakeup::Ready, fds[1].revents};
        if (signalled && wakes == Wakes::End)
            return {Wakeup::Rewatch};
        if (deadline.Passed())
            return {Wakeup::TimedOut};
    }
}

bool CPollLoop::TakeWake(Wakes wakes)
{
    return wakes == Wakes::End && m_woken.exchange(false);
}
