#include "script/CFileObject.h"

#include "platform/CEvent.h"
#include "script/CScriptException.h"
#include "script/ScriptLimits.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kReadBlock = 4096;
// How often an open for writing looks again whether a FIFO has got a reader.
constexpr std::chrono::milliseconds kReaderPoll(50);
// A created file's permissions before the umask, as fopen gives them.
constexpr mode_t kNewFileMode = 0666;

// The first letter of a C stream mode and the open flags it stands for.
struct StreamMode {
    char letter;
    int flags;
};

constexpr StreamMode kStreamModes[] = {
    {'r', O_RDONLY},
    {'w', O_WRONLY | O_CREAT | O_TRUNC},
    {'a', O_WRONLY | O_CREAT | O_APPEND},
};

// The open flags of a C stream mode; nullopt for a mode that fopen refuses too.
std::optional<int> OpenFlags(std::string_view mode)
{
    const auto* found = std::find_if(std::begin(kStreamModes), std::end(kStreamModes),
                                     [&mode](const StreamMode& m) { return mode.starts_with(m.letter); });
    if (found == std::end(kStreamModes))
        return std::nullopt;
    int flags = found->flags;
    if (mode.find('+') != std::string_view::npos)
        flags = (flags & ~O_ACCMODE) | O_RDWR;
    if (mode.find('x') != std::string_view::npos)
        flags |= O_EXCL;
    return flags;
}

bool IsFifo(const std::string& name)
{
    struct stat info;
    return ::stat(name.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Opens without blocking. A FIFO opened for writing before it has a reader cannot be opened
// so (ENXIO): the open is tried again until a reader comes or the script stops.
int OpenWithoutBlocking(const std::string& name, int flags, CEvent& stop)
{
    for (;;) {
        const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kNewFileMode);
        if (fd >= 0 || errno != ENXIO || !IsFifo(name))
            return fd;
        if (stop.Wait(kReaderPoll))
            throw ScriptStopped();
    }
}

// Descriptors are given out lowest first, so every one below `fd` is taken.
bool LeavesReserve(int fd)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    return static_cast<rlim_t>(fd) + CFileObject::kReservedDescriptors < limit.rlim_cur;
}

// Keeps a write to a pipe without a reader from raising SIGPIPE, which would end the program:
// the signal is blocked on this thread for the write, and one that the write raised is taken
// off again (the write itself fails with EPIPE).
class SigpipeBlocked {
public:
    SigpipeBlocked()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        m_pendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~SigpipeBlocked()
    {
        const timespec now{};
        if (!m_pendingBefore)
            while (sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_pendingBefore = false;
};

} // namespace

struct CFileObject::Method {
    std::string_view name;
    CScriptValue (CFileObject::*call)(const CScriptArgs&);
};

std::shared_ptr<CFileObject> CFileObject::Open(const std::string& name, const std::string& mode, CEvent& stop)
{
    const std::optional<int> flags = OpenFlags(mode);
    const int fd = flags ? OpenWithoutBlocking(name, *flags, stop) : -1;
    if (fd >= 0 && LeavesReserve(fd))
        return std::shared_ptr<CFileObject>(new CFileObject(fd, name, stop));
    if (fd >= 0)
        ::close(fd);
    throw CScriptException(ScriptError::CannotOpenFile, name);
}

CFileObject::CFileObject(int fd, std::string name, CEvent& stop) : m_fd(fd), m_name(std::move(name)), m_stop(stop)
{
}

CFileObject::~CFileObject()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

CScriptValue CFileObject::GetProperty(std::string_view, int)
{
    return CScriptValue();
}

void CFileObject::SetProperty(std::string_view, const CScriptValue&, int)
{
}

CScriptValue CFileObject::CallMethod(std::string_view name, const CScriptArgs& args)
{
    static constexpr Method kMethods[] = {
        {"Write", &CFileObject::Write},
        {"ReadLine", &CFileObject::ReadLine},
        {"Read", &CFileObject::Read},
        {"Close", &CFileObject::Close},
    };
    const auto* method = std::find_if(std::begin(kMethods), std::end(kMethods),
                                      [name](const Method& m) { return m.name == name; });
    if (method == std::end(kMethods))
        throw CScriptException(ScriptError::InvalidMethod, std::string(name));
    if (m_fd < 0)
        throw CScriptException(ScriptError::FileNotOpen, std::string(name));
    return (this->*method->call)(args);
}

CScriptValue CFileObject::Write(const CScriptArgs& args)
{
    const std::string text = args.String(0);
    DropReadAhead();
    const SigpipeBlocked noSigpipe;
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(m_fd, rest.data(), rest.size());
        if (written >= 0)
            rest.remove_prefix(static_cast<size_t>(written));
        else if (errno == EAGAIN)
            WaitUntilReady(POLLOUT);
        else if (errno != EINTR)
            throw CScriptException(ScriptError::CannotWriteFile, m_name);
    }
    return CScriptValue();
}

// Up to and including the next LF; "" at the end of the file. Like Read, the result ends at
// the first NUL byte.
CScriptValue CFileObject::ReadLine(const CScriptArgs&)
{
    std::string line = Take(kMaxLine, true);
    line.resize(std::strlen(line.c_str()));
    return CScriptValue(std::move(line));
}

// Up to `count` bytes, ending at the first NUL byte.
CScriptValue CFileObject::Read(const CScriptArgs& args)
{
    const int32_t count = args.Number(0);
    if (count < 1)
        throw CScriptException(ScriptError::InvalidParameters, "Read");
    std::string bytes = Take(std::min(static_cast<size_t>(count), ScriptLimits::kMaxStringLength), false);
    bytes.resize(std::strlen(bytes.c_str()));
    return CScriptValue(std::move(bytes));
}

CScriptValue CFileObject::Close(const CScriptArgs&)
{
    ::close(m_fd);
    m_fd = -1;
    m_readAhead.clear();
    return CScriptValue();
}

std::string CFileObject::Take(size_t count, bool toLineEnd)
{
    std::string taken;
    while (taken.size() < count && (!m_readAhead.empty() || ReadMore())) {
        const size_t lineEnd = toLineEnd ? m_readAhead.find('\n') : std::string::npos;
        const size_t throughLineEnd = lineEnd == std::string::npos ? lineEnd : lineEnd + 1;
        const size_t n = std::min({count - taken.size(), m_readAhead.size(), throughLineEnd});
        taken.append(m_readAhead, 0, n);
        m_readAhead.erase(0, n);
        if (n == throughLineEnd)
            break;
    }
    return taken;
}

// Waits first: a FIFO without writer reads as its end at once, but a blocking read would
// wait for a writer, and so does this one.
bool CFileObject::ReadMore()
{
    char block[kReadBlock];
    for (;;) {
        WaitUntilReady(POLLIN);
        const ssize_t got = ::read(m_fd, block, sizeof block);
        if (got > 0) {
            m_readAhead.assign(block, static_cast<size_t>(got));
            return true;
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            return false;
    }
}

// A pipe cannot go back; its read-ahead stays for the next read.
void CFileObject::DropReadAhead()
{
    if (!m_readAhead.empty() && ::lseek(m_fd, -static_cast<off_t>(m_readAhead.size()), SEEK_CUR) >= 0)
        m_readAhead.clear();
}

void CFileObject::WaitUntilReady(short events)
{
    pollfd watched[] = {{m_fd, events, 0}, {m_stop.Handle(), POLLIN, 0}};
    while (::poll(watched, std::size(watched), -1) < 0 && errno == EINTR) {
    }
    if (watched[1].revents & POLLIN)
        throw ScriptStopped();
}
