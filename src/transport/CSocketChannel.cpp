#include "transport/CSocketChannel.h"

#include "transport/CSocketSink.h"
#include "transport/CTransport.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

CSocketChannel::CSocketChannel(CThreadMessageQueue& owner) : m_owner(owner)
{
}

CSocketChannel::~CSocketChannel()
{
    CloseSocket();
}

namespace {

// How long a waiting sender waits at a time before it flushes the backlog itself.
constexpr std::chrono::milliseconds kRoomWaitSlice(100);

} // namespace

bool CSocketChannel::Create()
{
    m_ownerThread = std::this_thread::get_id();
    m_lastError = 0;
    return CSocketSink::Instance().Started();
}

// ---------------------------------------------------------------------------------------
// Connecting

bool CSocketChannel::Connect(const std::string& host, int port)
{
    if (m_aborted) {
        m_lastError = ECANCELED;
        return false;
    }
    std::vector<SocketAddress> addresses;
    if (!Resolve(host, port, addresses))
        return false;
    for (const SocketAddress& address : addresses) {
        switch (ConnectTo(address)) {
        case Attempt::Connected:
            return true;
        case Attempt::Aborted:
            return false;
        case Attempt::Failed:
            CloseSocket();
            break;
        }
    }
    return false;
}

// Waits for the lookup; TM_ABORT gives it up, other messages are dropped meanwhile.
bool CSocketChannel::Resolve(const std::string& host, int port, std::vector<SocketAddress>& addresses)
{
    const CNameLookup lookup(host, port);
    while (!lookup.Finished()) {
        ThreadMessage dropped;
        if (m_aborted) {
            m_lastError = ECANCELED;
            return false;
        }
        if (m_owner.Peek(dropped))
            continue;
        pollfd fds[] = {{m_owner.Handle(), POLLIN, 0}, {lookup.Handle(), POLLIN, 0}};
        poll(fds, 2, -1);
    }
    addresses = lookup.Addresses();
    if (addresses.empty())
        m_lastError = EINVAL;
    return !addresses.empty();
}

CSocketChannel::Attempt CSocketChannel::ConnectTo(const SocketAddress& address)
{
    if (!OpenSocket(address.Family()))
        return Attempt::Failed;
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0)
        return Attempt::Connected;
    if (errno != EINPROGRESS) {
        m_lastError = errno;
        return Attempt::Failed;
    }
    m_connecting = true;
    const Attempt attempt = WaitForConnect();
    m_connecting = false;
    return attempt;
}

CSocketChannel::Attempt CSocketChannel::WaitForConnect()
{
    for (;;) {
        const ThreadMessage m = NextMessage();
        if (m.message == TM_ABORT) {
            m_lastError = ECANCELED;
            return Attempt::Aborted;
        }
        if (!IsOwnSocketEvent(m))
            continue;
        const uint32_t event = SocketEventOf(m.lParam);
        if (event == FD_CONNECT || event == FD_CLOSE) {
            m_lastError = SocketErrorOf(m.lParam);
            return event == FD_CONNECT && m_lastError == 0 ? Attempt::Connected : Attempt::Failed;
        }
    }
}

bool CSocketChannel::OpenSocket(int family)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    if (!CSocketSink::Instance().Register(fd, m_owner.Id())) {
        m_lastError = errno;
        close(fd);
        return false;
    }
    std::lock_guard lock(m_sendMutex);
    m_socket = fd;
    return true;
}

// ---------------------------------------------------------------------------------------
// Waiting

ThreadMessage CSocketChannel::NextMessage()
{
    for (;;) {
        ThreadMessage m;
        if (m_aborted)
            return ThreadMessage{TM_ABORT, 0, 0};
        if (m_owner.Peek(m)) {
            if (m.message == TM_ABORT)
                m_aborted = true;
            return m;
        }
        WaitForSocketOrMessage();
    }
}

void CSocketChannel::WaitForSocketOrMessage()
{
    pollfd fds[] = {{m_owner.Handle(), POLLIN, 0}, {m_socket, WatchedEvents(), 0}};
    const nfds_t count = m_socket >= 0 ? 2 : 1;
    if (poll(fds, count, -1) > 0 && count == 2 && fds[1].revents != 0)
        ReportSocketEvents(fds[1].revents);
}

short CSocketChannel::WatchedEvents()
{
    if (m_connecting)
        return POLLOUT;
    std::lock_guard lock(m_sendMutex);
    return static_cast<short>(POLLIN | (HasBacklog() ? POLLOUT : 0));
}

// What poll() saw becomes the socket events of the owner thread, through the sink: the end
// of a connect; data or the peer's end (both readable); a failed connection; room to send.
void CSocketChannel::ReportSocketEvents(short revents)
{
    CSocketSink& sink = CSocketSink::Instance();
    constexpr short kFailed = POLLERR | POLLHUP | POLLNVAL;
    if (m_connecting) {
        sink.Notify(m_socket, FD_CONNECT, SocketError());
        return;
    }
    if (revents & POLLIN)
        sink.Notify(m_socket, FD_READ);
    else if (revents & kFailed)
        sink.Notify(m_socket, FD_CLOSE, SocketError());
    if (revents & POLLOUT)
        sink.Notify(m_socket, FD_WRITE);
}

int CSocketChannel::SocketError() const
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
        return errno;
    return error;
}

bool CSocketChannel::IsOwnSocketEvent(const ThreadMessage& m) const
{
    return m.message == TM_SOCKET_EVENT && m_socket >= 0 && m.wParam == static_cast<uintptr_t>(m_socket);
}

// ---------------------------------------------------------------------------------------
// Receiving

// The backlog is flushed at every call as well: a host that keeps sending never lets the
// wait below come, and would otherwise never get what waits for it.
int CSocketChannel::Receive(uint8_t* buffer, size_t size)
{
    if (m_aborted)
        return 0;
    for (;;) {
        Flush();
        const ssize_t n = recv(m_socket, buffer, size, 0);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return 0;
        for (bool readable = false; !readable;) {
            const ThreadMessage m = NextMessage();
            if (m.message == TM_WAKE)
                return kWoken;
            if (m.message == TM_ABORT)
                return 0;
            if (!IsOwnSocketEvent(m))
                continue;
            const uint32_t event = SocketEventOf(m.lParam);
            if (event == FD_CLOSE)
                return 0;
            if (event == FD_WRITE)
                Flush();
            readable = event == FD_READ;
        }
    }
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
    if (m_socket < 0)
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
            if (m_socket < 0 || m_aborted)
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
        // The owner may be busy elsewhere (a held screen, a message box): room is made here too.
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
    // The owner may be waiting without watching for room to send: wake it.
    if (wasEmpty)
        CSocketSink::Instance().Notify(m_socket, FD_WRITE);
}

void CSocketChannel::Flush()
{
    std::lock_guard lock(m_sendMutex);
    while (HasBacklog() && m_socket >= 0) {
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
    const bool open = Held() < kBacklogLimit || m_socket < 0 || m_aborted;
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

void CSocketChannel::CloseSocket()
{
    std::lock_guard lock(m_sendMutex);
    if (m_socket < 0)
        return;
    CSocketSink::Instance().Forget(m_socket);
    close(m_socket);
    m_socket = -1;
    m_backlog = {};
    m_backlogStart = 0;
    UpdateRoom();
}

void CSocketChannel::PostAbort()
{
    m_aborted = true;
    {
        std::lock_guard lock(m_sendMutex);
        UpdateRoom();
    }
    CThreadMessageQueue::Post(m_owner.Id(), {TM_ABORT, 0, 0});
}

void CSocketChannel::PostWake()
{
    CThreadMessageQueue::Post(m_owner.Id(), {TM_WAKE, 0, 0});
}
