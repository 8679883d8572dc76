#include "print/CPortOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

CPortOutput::~CPortOutput()
{
    Close();
}

std::string CPortOutput::Open()
{
    // Not blocking while opening, so that a device nobody serves fails at once; blocking
    // afterwards, so that each write waits for the device.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0 || ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK) < 0) {
        const int error = errno;
        Close();
        return CannotInitialize(error);
    }
    return {};
}

bool CPortOutput::Write(const uint8_t* bytes, size_t n)
{
    while (n > 0 && m_fd >= 0) {
        const ssize_t written = ::write(m_fd, bytes, n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        n -= static_cast<size_t>(written);
    }
    return m_fd >= 0;
}

void CPortOutput::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
