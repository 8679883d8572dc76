#pragma once
// Test-only pumps for ZModem transfer cores. Each moves the bytes between a core and its
// other side, as the session's connection will: a program on the far end of a loopback TCP
// connection (lrzsz's sz or rz, started in a folder of its own), read as the connection
// reads its socket (CSocketReads, blocks of CSocketTransport::kReceiveBlock handed over
// whole), or a second core in memory (in chunks of kZModemChunk). An optional filter may
// change the bytes the other side sends (line noise) or rewrite them. The program's side
// ticks once a real second; once the program has gone, or in memory, ticks are given at once
// whenever nothing else moves, so that no wait costs real time. Used by the tests and the
// transfer benchmark, so it reports its own failures instead of failing a test.

#include "LoopbackListener.h"

#include "transport/CSocketReads.h"
#include "transport/CSocketTransport.h"
#include "zmodem/CZModemTransfer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Records what a transfer reports; its bytes for the other side wait in `pending`.
class RecordingZModemHost : public IZModemHost {
public:
    void SendToHost(std::string_view bytes) override
    {
        pending += bytes;
        if (keepSent)
            sent += bytes;
    }
    void ShowHostText(std::string_view text) override { shownText += text; }
    void FileBegun(std::string_view name, int64_t size) override { files.push_back({std::string(name), size}); }
    void Progress(int64_t bytes) override { progress = bytes; }
    void Status(std::string_view text) override { statuses.emplace_back(text); }
    void Ended(ZModemResult r, std::string_view m) override
    {
        ++endings;
        result = r;
        message = m;
    }

    struct File {
        std::string name;
        int64_t size;
        bool operator==(const File&) const = default;
    };
    bool keepSent = true;
    std::string pending;
    std::string sent;   // everything, for counting frames
    std::string shownText;
    std::vector<File> files;
    int64_t progress = -1;
    std::vector<std::string> statuses;
    int endings = 0;
    ZModemResult result = ZModemResult::Completed;
    std::string message;
};

// How many hex headers of `type` are in `bytes`.
inline int CountHexHeaders(const std::string& bytes, FrameType type)
{
    const char digits[] = "0123456789abcdef";
    const auto number = static_cast<unsigned>(type);
    const std::string start = std::string("**\x18" "B") + digits[number >> 4] + digits[number & 15];
    int count = 0;
    for (size_t at = bytes.find(start); at != std::string::npos; at = bytes.find(start, at + 1))
        ++count;
    return count;
}

// Changes a chunk of the other side's bytes on their way; `offset` counts the bytes of that
// side before the chunk.
using ZModemLineFilter = std::function<void(std::string& chunk, uint64_t offset)>;

inline constexpr size_t kZModemChunk = 2048;

// Flips one byte in every `every` bytes of the stream between `from` and `until`.
inline ZModemLineFilter FlipOneByteEvery(uint64_t every, uint64_t from, uint64_t until)
{
    return [=](std::string& chunk, uint64_t offset) {
        for (size_t i = 0; i < chunk.size(); ++i) {
            const uint64_t at = offset + i;
            if (at >= from && at < until && (at - from) % every == every - 1)
                chunk[i] = static_cast<char>(chunk[i] ^ 0x5A);
        }
    };
}

// The two ends of a new loopback TCP connection, or false.
inline bool LoopbackPair(int pair[2])
{
    const LoopbackListener listener;
    pair[0] = ConnectLoopback(listener.Port());
    pair[1] = pair[0] >= 0 ? listener.Accept() : -1;
    if (pair[1] >= 0)
        return true;
    if (pair[0] >= 0)
        close(pair[0]);
    return false;
}

struct ZModemProgramRun {
    std::string failure;   // what went wrong in the pump itself; empty when nothing did
    int exitStatus = -1;   // the program's exit status; -1 when a signal ended it
    std::string stderrText;   // when kept
    std::string leftOver;  // what the program sent that the transfer did not take
};

struct ZModemProgramOptions {
    std::string folder;            // the program's working folder
    ZModemLineFilter filter;       // on the program's bytes
    // After each chunk the transfer took: the bytes taken so far and the program's process.
    std::function<void(uint64_t taken, pid_t program)> afterChunk;
    std::chrono::seconds limit{120};
    // The program's standard error is kept in stderrText; else it goes to /dev/null, as a
    // baseline run's does, so that the program's progress lines cost the same in both.
    bool keepStderr = true;
};

// Runs `argv` with a loopback TCP socket as its standard input and output and the transfer on
// the other end, until the transfer has ended and the program has exited.
inline ZModemProgramRun RunZModemWithProgram(CZModemTransfer& transfer, RecordingZModemHost& host,
                                             const std::vector<std::string>& argv, const ZModemProgramOptions& options)
{
    ZModemProgramRun run;
    int pair[2];
    if (!LoopbackPair(pair)) {
        run.failure = "no loopback connection";
        return run;
    }
    char errPath[] = "/tmp/brindlark-zmodem-err-XXXXXX";
    const int errFd = options.keepStderr ? mkstemp(errPath) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pair[1]);
    close(errFd);
    if (failed) {
        run.failure = "cannot start " + argv[0];
        close(pair[0]);
        return run;
    }
    const int fd = pair[0];
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + options.limit;
    auto nextTick = Clock::now() + std::chrono::seconds(1);
    bool programGone = false;
    int ticksAfterGone = 0;
    uint64_t offset = 0;
    uint64_t taken = 0;
    std::string chunk(CSocketTransport::kReceiveBlock, '\0');
    CSocketReads reads;
    reads.Attach(fd);
    transfer.Start();
    while (!transfer.Ended() || !host.pending.empty()) {
        if (Clock::now() > deadline) {
            run.failure = argv[0] + ": the transfer did not end in time";
            break;
        }
        if (programGone && host.pending.empty()) {
            if (++ticksAfterGone > 100) {
                run.failure = argv[0] + " has gone and the transfer does not end";
                break;
            }
            transfer.Tick();
            continue;
        }
        pollfd watch{fd, static_cast<short>(POLLIN | (host.pending.empty() ? 0 : POLLOUT)), 0};
        const auto untilTick = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        const auto wait = std::min(untilTick, reads.WaitLimit());
        if (poll(&watch, 1, static_cast<int>(std::max<int64_t>(0, wait.count()))) == 0)
            reads.NothingCame();
        if (Clock::now() >= nextTick) {
            nextTick += std::chrono::seconds(1);
            transfer.Tick();
        }
        if (watch.revents & POLLOUT) {
            const ssize_t sent = send(fd, host.pending.data(), host.pending.size(), MSG_NOSIGNAL);
            if (sent > 0)
                host.pending.erase(0, static_cast<size_t>(sent));
            else if (sent < 0 && errno == EPIPE)
                host.pending.clear();
            if (host.pending.empty())
                transfer.OutputDrained();
        }
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = reads.Read(reinterpret_cast<uint8_t*>(chunk.data()), chunk.size());
            if (got <= 0 && !(got < 0 && errno == EAGAIN)) {
                programGone = true;
                host.pending.clear();
                continue;
            }
            if (got > 0) {
                std::string bytes = chunk.substr(0, static_cast<size_t>(got));
                if (options.filter)
                    options.filter(bytes, offset);
                offset += bytes.size();
                const size_t used = transfer.Receive({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
                taken += used;
                run.leftOver += bytes.substr(used);
                if (options.afterChunk)
                    options.afterChunk(taken, pid);
            }
        }
    }
    // The program sees the end of its input, and what it still sends is left over.
    shutdown(fd, SHUT_WR);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval patience{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    for (ssize_t got; (got = recv(fd, chunk.data(), chunk.size(), 0)) > 0;)
        run.leftOver.append(chunk, 0, static_cast<size_t>(got));
    close(fd);
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 10000)
            kill(-pid, SIGKILL);
        usleep(1000);
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!options.keepStderr)
        return run;
    const int err = open(errPath, O_RDONLY);
    for (ssize_t got; (got = read(err, chunk.data(), chunk.size())) > 0;)
        run.stderrText.append(chunk, 0, static_cast<size_t>(got));
    close(err);
    unlink(errPath);
    return run;
}

// Two cores in memory: a's bytes go to b and back, through the filters, until both have
// ended. Returns false when they are still talking after `maxRounds`.
struct ZModemCoreSide {
    CZModemTransfer& transfer;
    RecordingZModemHost& host;
    ZModemLineFilter filter;   // on the bytes this side receives
    uint64_t received = 0;
};

inline bool DeliverZModem(ZModemCoreSide& from, ZModemCoreSide& to)
{
    if (from.host.pending.empty())
        return false;
    while (!from.host.pending.empty()) {
        const size_t n = std::min(kZModemChunk, from.host.pending.size());
        std::string bytes = from.host.pending.substr(0, n);
        from.host.pending.erase(0, n);
        if (to.filter)
            to.filter(bytes, to.received);
        to.received += bytes.size();
        to.transfer.Receive({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    }
    from.transfer.OutputDrained();
    return true;
}

inline bool RunZModemCores(ZModemCoreSide& a, ZModemCoreSide& b, int maxRounds = 1000000)
{
    a.transfer.Start();
    b.transfer.Start();
    for (int round = 0; round < maxRounds; ++round) {
        if (a.transfer.Ended() && b.transfer.Ended())
            return true;
        const bool moved = DeliverZModem(a, b) | DeliverZModem(b, a);
        if (!moved) {
            a.transfer.Tick();
            b.transfer.Tick();
        }
    }
    return false;
}
