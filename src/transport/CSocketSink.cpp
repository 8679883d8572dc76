/*
 * Keeps, under one lock, which message-queue thread owns each socket, and posts each reported
 * socket event to that owner as TM_SOCKET_EVENT; nothing registers before StartSockets.
 */
#include "transport/CSocketSink.h"

#include "platform/CThreadMessageQueue.h"
#include "transport/CTransport.h"

#include <fcntl.h>

CSocketSink& CSocketSink::Instance()
{
    static CSocketSink sink;
    return sink;
}

bool CSocketSink::StartSockets()
{
    std::lock_guard lock(m_mutex);
    m_started = true;
    return true;
}

bool CSocketSink::Started()
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

bool CSocketSink::Register(int socket, uint32_t ownerThread)
{
    std::lock_guard lock(m_mutex);
    if (!m_started)
        return false;
    // When the flags cannot be read or set, the socket gets no entry.
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    m_owners[socket] = ownerThread;
    return true;
}

void CSocketSink::Forget(int socket)
{
    std::lock_guard lock(m_mutex);
    m_owners.erase(socket);
}

bool CSocketSink::Notify(int socket, uint32_t event, int error)
{
    std::lock_guard lock(m_mutex);
    const auto owner = m_owners.find(socket);
    if (owner == m_owners.end())
        return false;
    // Each part is cut to 16 bits: FD_CLOSE (32) with error 5 gives (5 << 16) | 32 = 327712.
    const uint32_t lParam = (static_cast<uint32_t>(error & 0xFFFF) << 16) | (event & 0xFFFF);
    return CThreadMessageQueue::Post(owner->second, {TM_SOCKET_EVENT, static_cast<uintptr_t>(socket), lParam});
}
