#include "transport/CSocketChannel.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a waiting sender waits at a time before it flushes the backlog itself.
constexpr std::chrono::milliseconds kRoomWaitSlice(100);

// The error number of a wait for the connection that ended early, or 0 when it did not.
int EarlyEndError(CPollLoop::Wakeup wakeup)
{
    switch (wakeup) {
    case CPollLoop::Wakeup::Stopped:
        return ECANCELED;
    case CPollLoop::Wakeup::TimedOut:
        return ETIMEDOUT;
    default:
        return 0;
    }
}

} // namespace

CSocketChannel::CSocketChannel(CPollLoop& loop) : m_loop(loop)
{
}

CSocketChannel::~CSocketChannel()
{
    Close();
}

// ---------------------------------------------------------------------------------------
// Connecting

bool CSocketChannel::Connect(const std::string& host, int port, std::chrono::milliseconds timeout)
{
    const CDeadline deadline(timeout);
    m_lastError = m_loop.Stopped() ? ECANCELED : 0;
    std::vector<SocketAddress> addresses;
    if (m_lastError != 0 || !Resolve(host, port, deadline, addresses))
        return false;
    for (const SocketAddress& address : addresses) {
        const Attempt attempt = ConnectTo(address, deadline);
        if (attempt == Attempt::Connected)
            return true;
        Close();
        if (attempt == Attempt::GaveUp)
            return false;
    }
    return false;
}

bool CSocketChannel::Resolve(const std::string& host, int port, const CDeadline& deadline,
                             std::vector<SocketAddress>& addresses)
{
    const CNameLookup lookup(host, port);
    while (!lookup.Finished()) {
        m_lastError = EarlyEndError(m_loop.WaitReady(lookup.Handle(), POLLIN, deadline).wakeup);
        if (m_lastError != 0)
            return false;
    }
    addresses = lookup.Addresses();
    if (addresses.empty())
        m_lastError = EINVAL;
    return !addresses.empty();
}

CSocketChannel::Attempt CSocketChannel::ConnectTo(const SocketAddress& address, const CDeadline& deadline)
{
    if (!OpenSocket(address.Family()))
        return Attempt::Failed;
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&address.storage), address.length) < 0) {
        if (errno != EINPROGRESS) {
            m_lastError = errno;
            return Attempt::Failed;
        }
        // The end of the connect, failed or not, makes the socket writable.
        m_lastError = EarlyEndError(m_loop.WaitReady(m_socket, POLLOUT, deadline).wakeup);
        if (m_lastError != 0)
            return Attempt::GaveUp;
        m_lastError = SocketError();
        if (m_lastError != 0)
            return Attempt::Failed;
    }
    SetState(State::Connected);
    return Attempt::Connected;
}

bool CSocketChannel::OpenSocket(int family)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    if (m_noDelay) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    std::lock_guard lock(m_sendMutex);
    m_socket = fd;
    m_state = State::Connecting;
    m_reads.Attach(fd);
    return true;
}

void CSocketChannel::SetState(State state)
{
    std::lock_guard lock(m_sendMutex);
    m_state = state;
    UpdateRoom();
}

int CSocketChannel::SocketError() const
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
        return errno;
    return error;
}

// ---------------------------------------------------------------------------------------
// Receiving

// The backlog is flushed at every turn as well: a host that keeps sending never lets the wait
// below come, and would otherwise never get what waits for it. Whatever the socket reported
// (bytes, room, its end) is taken up by that flush and the read that follows. A read that
// drained the socket is followed by a wait, not by another read.
CSocketChannel::ReceiveResult CSocketChannel::Receive(uint8_t* buffer, size_t size)
{
    using Kind = ReceiveResult::Kind;
    bool gatherTimedOut = false;
    for (;;) {
        if (m_loop.Stopped() || m_state != State::Connected)
            return {Kind::Ended};
        Flush();
        if (!m_reads.Drained())
            if (const std::optional<ReceiveResult> read = Read(buffer, size))
                return *read;
        if (gatherTimedOut)
            m_reads.NothingCame();
        const CDeadline deadline(m_reads.WaitLimit());
        const CPollLoop::Wakeup wakeup = m_loop.Wait(m_socket, WatchedEvents(), deadline).wakeup;
        m_reads.Waited();
        switch (wakeup) {
        case CPollLoop::Wakeup::Woken:
            return {Kind::Woken};
        case CPollLoop::Wakeup::Stopped:
            return {Kind::Ended};
        case CPollLoop::Wakeup::TimedOut:
            gatherTimedOut = true;
            break;
        default:
            break;
        }
    }
}

std::optional<CSocketChannel::ReceiveResult> CSocketChannel::Read(uint8_t* buffer, size_t size)
{
    using Kind = ReceiveResult::Kind;
    const ssize_t n = m_reads.Read(buffer, size);
    if (n > 0)
        return ReceiveResult{Kind::Received, static_cast<size_t>(n)};
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return std::nullopt;
    return ReceiveResult{Kind::Ended};
}

short CSocketChannel::WatchedEvents()
{
    std::lock_guard lock(m_sendMutex);
    return static_cast<short>(POLLIN | (HasBacklog() ? POLLOUT : 0));
}

// ---------------------------------------------------------------------------------------
// Sending

bool CSocketChannel::SendBytes(const uint8_t* bytes, size_t n)
{
    return SendWithin(bytes, n, std::numeric_limits<size_t>::max()) == SendResult::Sent;
}

CSocketChannel::SendResult CSocketChannel::SendWithin(const uint8_t* bytes, size_t n, size_t limit)
{
    std::lock_guard lock(m_sendMutex);
    if (m_state != State::Connected)
        return SendResult::Failed;
    if (Held() > limit || n > limit - Held())
        return SendResult::Refused;
    return Take(bytes, n, n) ? SendResult::Sent : SendResult::Failed;
}

CSocketChannel::SendResult CSocketChannel::SendWaiting(const uint8_t* bytes, size_t n, const RoomWait& wait,
                                                       std::chrono::milliseconds stallLimit)
{
    CDeadline stall(stallLimit);
    uint64_t progress = 0;
    for (;;) {
        {
            std::lock_guard lock(m_sendMutex);
            if (m_state != State::Connected || m_loop.Stopped())
                return SendResult::Failed;
            if (Held() < kBacklogLimit) {
                const std::optional<size_t> taken = Take(bytes, n, kBacklogLimit - Held());
                if (!taken)
                    return SendResult::Failed;
                bytes += *taken;
                n -= *taken;
            }
            if (n == 0)
                return SendResult::Sent;
            if (m_sentTotal != progress) {
                progress = m_sentTotal;
                stall = CDeadline(stallLimit);
            }
        }
        if (stall.Passed())
            return SendResult::Refused;
        wait(m_room, std::min(kRoomWaitSlice, stall.Left()));
        // The loop's thread may be busy elsewhere (a held screen, a message box): room is
        // made here too.
        Flush();
    }
}

// Sends at once what the socket takes while nothing is queued, so that bytes keep their
// order, then queues up to `room` bytes of the rest. The count taken; none on a send error.
std::optional<size_t> CSocketChannel::Take(const uint8_t* bytes, size_t n, size_t room)
{
    size_t sent = 0;
    if (!HasBacklog()) {
        const std::optional<size_t> atOnce = SendAtOnce(bytes, n);
        if (!atOnce)
            return std::nullopt;
        sent = *atOnce;
        if (sent == n) {
            if (n > 0)
                Drained();
            return n;
        }
    }
    const size_t queued = std::min(n - sent, room);
    QueueBacklog(bytes + sent, queued);
    return sent + queued;
}

// As much as the socket takes without waiting; none on a send error.
std::optional<size_t> CSocketChannel::SendAtOnce(const uint8_t* bytes, size_t n)
{
    size_t sent = 0;
    while (sent < n) {
        const ssize_t count = send(m_socket, bytes + sent, n - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (count < 0)
            return std::nullopt;
        sent += static_cast<size_t>(count);
    }
    m_sentTotal += sent;
    return sent;
}

void CSocketChannel::QueueBacklog(const uint8_t* bytes, size_t n)
{
    if (n == 0)
        return;
    const bool wasEmpty = !HasBacklog();
    m_backlog.insert(m_backlog.end(), bytes, bytes + n);
    m_backlogPeak = std::max(m_backlogPeak, Held());
    UpdateRoom();
    // The loop's thread may be waiting without watching for room to send.
    if (wasEmpty)
        m_loop.Rewatch();
}

void CSocketChannel::Flush()
{
    std::lock_guard lock(m_sendMutex);
    while (HasBacklog() && m_state == State::Connected) {
        const ssize_t sent =
            send(m_socket, m_backlog.data() + m_backlogStart, std::min(Held(), kFlushBlock), MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        DropSent(static_cast<size_t>(sent));
    }
    UpdateRoom();
}

// Removes `n` sent bytes from the front of the backlog. The storage is compacted once the
// sent part is half of it, and given back when the backlog empties after it grew large.
void CSocketChannel::DropSent(size_t n)
{
    m_sentTotal += n;
    m_backlogStart += n;
    if (!HasBacklog()) {
        m_backlog.clear();
        m_backlogStart = 0;
        if (m_backlog.capacity() > kBacklogLimit)
            m_backlog.shrink_to_fit();
        Drained();
    } else if (m_backlogStart >= m_backlog.size() / 2) {
        m_backlog.erase(m_backlog.begin(), m_backlog.begin() + static_cast<ptrdiff_t>(m_backlogStart));
        m_backlogStart = 0;
    }
}

// Waiting senders wake while there is room, and for good once the channel has ended. The
// event is touched only when that changes.
void CSocketChannel::UpdateRoom()
{
    const bool open = Held() < kBacklogLimit || m_state != State::Connected || m_loop.Stopped();
    if (open == m_roomOpen)
        return;
    m_roomOpen = open;
    if (open)
        m_room.Set();
    else
        m_room.Reset();
}

size_t CSocketChannel::BacklogPeak() const
{
    std::lock_guard lock(m_sendMutex);
    return m_backlogPeak;
}

void CSocketChannel::Drained()
{
    if (m_drained)
        m_drained();
}

void CSocketChannel::SetDrainedCallback(std::function<void()> drained)
{
    std::lock_guard lock(m_sendMutex);
    m_drained = std::move(drained);
}

// ---------------------------------------------------------------------------------------
// Ending

void CSocketChannel::Close()
{
    std::lock_guard lock(m_sendMutex);
    if (m_state == State::Closed)
        return;
    close(m_socket);
    m_socket = -1;
    m_state = State::Closed;
    m_backlog = {};
    m_backlogStart = 0;
    UpdateRoom();
}

void CSocketChannel::Abort()
{
    m_loop.Stop();
    std::lock_guard lock(m_sendMutex);
    UpdateRoom();
}
