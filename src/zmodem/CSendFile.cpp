/*
 * Opens a file to be sent over ZModem and refuses anything that is not a regular file or whose
 * size does not fit a 32-bit position. It keeps the descriptor, the path, the bare name, the size
 * and the modification time. ReadAt reads by offset with pread, so reads never depend on or move
 * the file position.
 */
#include "zmodem/CSendFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Positions on the wire are 32 bits.
constexpr int64_t kLargestFile = 0xFFFFFFFFll;

// Example: ("/a/b", "not a regular file") gives the heading, a blank line, then "/a/b: not a
// regular file".
std::string Refusal(const std::string& path, const std::string& reason)
{
    return "Cannot open file for sending.\n\n" + path + ": " + reason;
}

// Example: "/a/b/c.txt" gives "c.txt". A path with no slash is returned whole.
std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// On failure it returns nullptr, with the message in `error`.
std::unique_ptr<CSendFile> CSendFile::Open(const std::string& path, std::string& error)
{
    // Not blocking: a FIFO at the path is refused below instead of waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Refusal(path, std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    std::string reason;
    if (::fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = "not a regular file";
    else if (info.st_size > kLargestFile)
        reason = "larger than 4 GB, which ZModem cannot send";
    // The descriptor is closed before the refusal, so a failed Open keeps nothing open.
    if (!reason.empty()) {
        ::close(fd);
        error = Refusal(path, reason);
        return nullptr;
    }
    // The size and the whole seconds of the modification time come from the fstat above.
    return std::unique_ptr<CSendFile>(new CSendFile(fd, path, info.st_size, info.st_mtim.tv_sec));
}

CSendFile::CSendFile(int fd, std::string path, int64_t size, int64_t modified)
    : m_fd(fd), m_path(std::move(path)), m_name(NameOf(m_path)), m_size(size), m_modified(modified)
{
}

// The object owns m_fd, and only the destructor closes it.
CSendFile::~CSendFile()
{
    ::close(m_fd);
}

// The loop stops when the buffer is full or at end of file, so a short count means end of file.
// Example: for a 100-byte file, offset 90 with a 32-byte buffer returns 10.
ptrdiff_t CSendFile::ReadAt(int64_t offset, std::span<uint8_t> buffer)
{
    size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::pread(m_fd, buffer.data() + got, buffer.size() - got, offset + static_cast<int64_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        // A read error returns -1 and keeps the message for the caller, discarding any bytes
        // already read.
        if (n < 0) {
            m_error = "Cannot read " + m_path + ": " + std::strerror(errno);
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ptrdiff_t>(got);
}
