#include "platform/CEvent.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <poll.h>
#include <stdexcept>
#include <system_error>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

void WriteOne(int fd)
{
    const uint64_t one = 1;
    // A full counter (EAGAIN) is still set.
    while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Drain(int fd)
{
    uint64_t count = 0;
    while (read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

} // namespace

CEvent::CEvent(Mode mode, bool initiallySet)
    : m_fd(eventfd(initiallySet ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC)), m_mode(mode), m_set(initiallySet)
{
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "Cannot create an event");
}

CEvent::~CEvent()
{
    // A Set that woke the thread destroying the event may not have unlocked it yet.
    { std::lock_guard lock(m_stateMutex); }
    close(m_fd);
}

void CEvent::Set()
{
    m_sets.fetch_add(1, std::memory_order_release);
    ChangeState(true);
}

void CEvent::Reset()
{
    ChangeState(false);
}

// Writes to the eventfd to set it, reads it empty to reset it; a manual-reset event changes
// its state in memory with it. An auto-reset event is not touched once the write can wake a
// waiter, which may destroy it.
void CEvent::ChangeState(bool set)
{
    const auto apply = set ? WriteOne : Drain;
    if (m_mode == Mode::Auto) {
        apply(m_fd);
        return;
    }
    std::lock_guard lock(m_stateMutex);
    m_set.store(set, std::memory_order_release);
    apply(m_fd);
}

bool CEvent::IsSet() const
{
    return m_mode == Mode::Manual ? m_set.load(std::memory_order_acquire) : Readable();
}

bool CEvent::Readable() const
{
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

bool CEvent::TryTake()
{
    bool taken = false;
    if (m_mode == Mode::Manual) {
        taken = IsSet();
    } else {
        uint64_t count = 0;
        ssize_t n;
        while ((n = read(m_fd, &count, sizeof count)) < 0 && errno == EINTR) {
        }
        taken = n == sizeof count;
    }
    if (taken)
        m_sets.load(std::memory_order_acquire);
    return taken;
}

bool CEvent::Wait(std::chrono::milliseconds timeout)
{
    return WaitAny({this}, timeout) == 0;
}

int CEvent::WaitAny(std::initializer_list<CEvent*> events, std::chrono::milliseconds timeout)
{
    std::vector<pollfd> fds;
    fds.reserve(events.size());
    for (const CEvent* event : events)
        fds.push_back(pollfd{event->m_fd, POLLIN, 0});
    const CDeadline deadline(timeout);
    for (;;) {
        const std::chrono::milliseconds left = deadline.Left();
        const int ms = left == kWaitForever ? -1 : static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
        const int ready = poll(fds.data(), fds.size(), ms);
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error("poll failed");
        int index = 0;
        for (CEvent* event : events) {
            if ((fds[index].revents & POLLIN) && event->TryTake())
                return index;
            ++index;
        }
        if (deadline.Passed())
            return -1;
    }
}
