/*
 * Stores the files a ZModem receive delivers, one open file at a time, inside a single folder.
 * Create makes the folder and opens the file by the folder-relative rules in OpenFile. Write
 * gathers bytes in m_buffer and hands them to the system once kBufferSize is reached. Close
 * flushes, can set the modification time and closes the file. Every failure goes through Fail,
 * which keeps a message for Error() and returns false.
 */
#include "zmodem/CReceiveFolder.h"

#include "platform/CFileDescriptor.h"
#include "platform/UserFolder.h"
#include "zmodem/ZModemFrames.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes gathered before they go to the system.
constexpr size_t kBufferSize = 65536;


// Short writes are continued from where they stopped, and EINTR is retried. On false, errno still
// holds the cause for the caller.
bool WriteAll(int fd, const uint8_t* bytes, size_t n)
{
    while (n > 0) {
        const ssize_t written = ::write(fd, bytes, n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        bytes += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

// What may be written in place: a regular file that no other name shares.
bool WritableInPlace(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

} // namespace

// Example: "/data/in" is returned as it is. "in" gives UserFolder() + "/in".
std::string CReceiveFolder::PathFor(std::string_view recvDir)
{
    if (recvDir.starts_with('/'))
        return std::string(recvDir);
    return UserFolder() + "/" + std::string(recvDir);
}

CReceiveFolder::CReceiveFolder(std::string folder) : m_folder(std::move(folder))
{
    // Room for a full buffer and the largest subpacket, so that writing never allocates.
    m_buffer.reserve(kBufferSize + zmodem::kMaxSubpacket);
}

// A file still open at destruction is closed as incomplete, so its modification time is not set.
CReceiveFolder::~CReceiveFolder()
{
    if (m_fd >= 0)
        Close(false, -1);
}

// Any file still open is closed as incomplete first. create_directories does nothing, and reports
// no error, when the folder already exists.
bool CReceiveFolder::Create(const std::string& name)
{
    if (m_fd >= 0)
        Close(false, -1);
    m_error.clear();
    m_path = m_folder + "/" + name;
    std::error_code made;
    std::filesystem::create_directories(m_folder, made);
    if (made)
        return Fail("Cannot make the folder " + m_folder, made.value());
    return OpenFile(name);
}

// The file is opened relative to the folder and never through a link: whatever else holds
// the name is removed first, and a link put there meanwhile makes the open fail.
bool CReceiveFolder::OpenFile(const std::string& name)
{
    // Every later step goes through this descriptor, so all of them name entries of the same
    // folder.
    const CFileDescriptor folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        return Fail("Cannot open the folder " + m_folder, errno);
    struct stat info;
    // The existing entry is examined without following a link. If no entry exists, creation goes
    // ahead.
    if (::fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(info.st_mode))
            return Fail("Cannot create " + m_path, EISDIR);
        // A single-link regular file is kept and truncated below. Anything else is unlinked first.
        if (!WritableInPlace(info) && ::unlinkat(folder.Get(), name.c_str(), 0) != 0)
            return Fail("Cannot replace " + m_path, errno);
    }
    CFileDescriptor file(::openat(folder.Get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        return Fail("Cannot create " + m_path, errno);
    // The descriptor is checked again, since what was opened can differ from what fstatat saw.
    if (::fstat(file.Get(), &info) != 0)
        return Fail("Cannot create " + m_path, errno);
    if (!WritableInPlace(info))
        return Fail("Cannot create " + m_path, EEXIST);
    const int flags = ::fcntl(file.Get(), F_GETFL);
    // The file is truncated only after the checks pass. Clearing O_NONBLOCK makes later writes
    // block as ordinary writes do.
    if (::ftruncate(file.Get(), 0) != 0 || flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Fail("Cannot create " + m_path, errno);
    m_fd = file.Release();
    return true;
}

// Example: 60000 buffered bytes plus 8000 more makes 68000, which is at least kBufferSize, so
// Flush runs.
bool CReceiveFolder::Write(std::span<const uint8_t> bytes)
{
    if (m_fd < 0)
        return Fail("Cannot write " + m_path, EBADF);
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    return m_buffer.size() < kBufferSize || Flush();
}

bool CReceiveFolder::Flush()
{
    if (m_buffer.empty())
        return true;
    const bool written = m_fd >= 0 && WriteAll(m_fd, m_buffer.data(), m_buffer.size());
    // errno is read right after WriteAll, before clear or Fail could change it.
    const int error = m_fd >= 0 ? errno : EBADF;
    // The buffer is dropped even when the write fails.
    m_buffer.clear();
    return written || Fail("Cannot write " + m_path, error);
}

bool CReceiveFolder::Close(bool complete, int64_t modified)
{
    if (m_fd < 0)
        return true;
    bool done = Flush();
    // The time is set only for a complete file whose flush worked and whose time is known
    // (modified >= 0). The access time is left as it is through UTIME_OMIT.
    if (done && complete && modified >= 0) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified), 0}};
        ::futimens(m_fd, times);
    }
    // A close error is recorded only when nothing failed before, so the first message stays.
    if (::close(m_fd) != 0 && done)
        done = Fail("Cannot write " + m_path, errno);
    m_fd = -1;
    return done;
}

// Example: "Cannot write /x/f" with ENOSPC becomes "Cannot write /x/f: " followed by strerror's
// text.
bool CReceiveFolder::Fail(const std::string& what, int error)
{
    m_error = what + ": " + std::strerror(error);
    return false;
}
