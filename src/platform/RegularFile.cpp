#include "platform/RegularFile.h"

#include "platform/CFileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before a path counts as a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;
constexpr size_t kReadBlock = 65536;

FileResult Success()
{
    return {};
}

FileResult Failure(int error)
{
    return {FileStatus::Failed, error};
}


FileResult RegularOrNot(const struct stat& info)
{
    return S_ISREG(info.st_mode) ? Success() : FileResult{FileStatus::NotRegular, 0};
}

// What is at the path, links followed: Done for a regular file, NotRegular for anything
// else, Failed with the error when there is nothing (ENOENT) or it cannot be looked at.
FileResult Inspect(const std::string& path, struct stat& info)
{
    return ::stat(path.c_str(), &info) == 0 ? RegularOrNot(info) : Failure(errno);
}

// The same for what a descriptor was opened on, which may no longer be what the path names.
FileResult InspectOpened(int fd, struct stat& info)
{
    return ::fstat(fd, &info) == 0 ? RegularOrNot(info) : Failure(errno);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Replaces `path` by the path of what it names once every symbolic link at its end is
// followed; a relative link target counts from the link's folder. A link to a file that does
// not exist yet gives that file's path.
FileResult FollowLinks(std::string& path)
{
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return Success();
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return Failure(errno);
        if (static_cast<size_t>(length) == target.size())
            return Failure(ENAMETOOLONG);
        target.resize(static_cast<size_t>(length));
        path = target.starts_with('/') ? target : FolderOf(path) + target;
    }
    return Failure(ELOOP);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The whole temporary file, on the disk before it is renamed into place.
FileResult FillTemporary(CFileDescriptor& fd, mode_t mode, std::string_view bytes)
{
    if (::fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0)
        return Failure(errno);
    return fd.Close() ? Success() : Failure(errno);
}

// Makes a rename in the folder last through a crash; a folder that cannot be synced (some
// file systems) leaves the rename as durable as the system makes it.
void SyncFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const CFileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

FileResult ReadToEnd(int fd, size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    std::string block(kReadBlock, '\0');
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failure(errno);
        if (got == 0)
            return Success();
        bytes.append(block, 0, static_cast<size_t>(got));
        if (bytes.size() > maxBytes)
            return {FileStatus::TooLarge, 0};
    }
}

} // namespace

std::string FileResult::Describe() const
{
    switch (status) {
    case FileStatus::Done:
        return {};
    case FileStatus::NotRegular:
        return "not a regular file";
    case FileStatus::TooLarge:
        return "too large";
    case FileStatus::Failed:
        break;
    }
    return std::strerror(error);
}

FileResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    struct stat info;
    if (FileResult found = Inspect(path, info); !found)
        return found;
    if (static_cast<uintmax_t>(info.st_size) > maxBytes)
        return {FileStatus::TooLarge, 0};
    // Not blocking: should a FIFO have taken the file's place, the open does not wait for it.
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return Failure(errno);
    if (FileResult opened = InspectOpened(fd.Get(), info); !opened)
        return opened;
    return ReadToEnd(fd.Get(), maxBytes, bytes);
}

FileResult ReplaceRegularFile(const std::string& path, std::string_view bytes, mode_t newMode)
{
    std::string target = path;
    if (FileResult followed = FollowLinks(target); !followed)
        return followed;
    struct stat info;
    const FileResult existing = Inspect(target, info);
    if (!existing && !(existing.status == FileStatus::Failed && existing.error == ENOENT))
        return existing;
    const mode_t mode = existing ? info.st_mode & 07777 : newMode;

    std::string temporary = target + ".XXXXXX";
    CFileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return Failure(errno);
    FileResult result = FillTemporary(fd, mode, bytes);
    if (result && ::rename(temporary.c_str(), target.c_str()) != 0)
        result = Failure(errno);
    if (!result)
        ::unlink(temporary.c_str());
    else
        SyncFolderOf(target);
    return result;
}

FileResult CreateRegularFile(const std::string& path, mode_t newMode, int& fd)
{
    struct stat info;
    if (FileResult existing = Inspect(path, info); existing.status == FileStatus::NotRegular)
        return existing;
    // Not blocking, and not truncating before the check: a FIFO or device that took the
    // file's place since is neither waited for nor changed.
    CFileDescriptor opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, newMode));
    if (opened.Get() < 0)
        return Failure(errno);
    if (FileResult regular = InspectOpened(opened.Get(), info); !regular)
        return regular;
    const int flags = ::fcntl(opened.Get(), F_GETFL);
    if (::ftruncate(opened.Get(), 0) != 0 || flags < 0 || ::fcntl(opened.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Failure(errno);
    fd = opened.Release();
    return Success();
}
