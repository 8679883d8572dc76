/*
 * Reads one socket: an interrupted recv is repeated, each read that brings bytes is acknowledged
 * at once, and its size raises or lowers the low-water mark.
 */
#include "transport/CSocketReads.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

void CSocketReads::Attach(int socket)
{
    m_socket = socket;
    m_gathering = false;
    m_drained = false;
}

ssize_t CSocketReads::Read(uint8_t* buffer, size_t size)
{
    ssize_t n;
    do {
        n = recv(m_socket, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    // Also true for 0 or -1, since both are below any positive size.
    m_drained = n < static_cast<ssize_t>(size);
    if (n > 0) {
        const int on = 1;
        setsockopt(m_socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        Gather(m_gatherFloods && static_cast<size_t>(n) >= kFloodRead, size);
    }
    return n;
}

void CSocketReads::NothingCame()
{
    Gather(false, 0);
}

void CSocketReads::Gather(bool on, size_t size)
{
    if (on == m_gathering)
        return;
    // Asking 8192 bytes sets the mark to 4096; ending the gathering puts back 1.
    const int lowWater = on ? static_cast<int>(size / 2) : 1;
    const bool set = setsockopt(m_socket, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater) == 0;
    // Gathering counts only if the option took.
    m_gathering = on && set;
}
