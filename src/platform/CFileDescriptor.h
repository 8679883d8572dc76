#pragma once
// An open file descriptor that is closed when the object goes, unless released or closed
// first. Owned by one thread at a time.

#include <unistd.h>

#include <utility>

class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }
    // Closes it now; false when the system reports an error (a delayed write failed).
    bool Close() { return ::close(Release()) == 0; }

private:
    int m_fd;
};
