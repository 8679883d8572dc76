// ZModem transfer time of the protocol core against lrzsz (the comparison baseline), on one
// generated file with every byte value. In one run it times:
//   - a receive from `sz` through the core (reading the socket as the connection does and
//     handing over what each read brings, into a receive folder), against `rz` receiving the
//     same file from `sz`;
//   - a send through the core to `rz`, against `sz` sending the same file to `rz`.
// The core runs as on a line that carries every byte (SSH). On a line that may change
// control characters (Telnet) its receiver asks for them escaped (ESCCTL), which makes sz
// send about a quarter more bytes for such a file; that receive is timed too, against
// `rz -e`, which asks the same. Every pair of programs talks over a loopback TCP connection.
// Each received file is compared with the original.
// Prints the best time of each and the ratios core / lrzsz (below 1: the core is faster).
//
// Usage: bench_zmodem [--mb N] [--runs N] [--only TEXT]
//   --mb    size of the file in MB (10^6 bytes), default 100
//   --runs  timed runs of each, the best counts, default 3
//   --only  times only the cases whose name contains TEXT (for profiling one of them)

#include "ZModemPump.h"

#include "zmodem/CReceiveFolder.h"
#include "zmodem/CSendFile.h"
#include "zmodem/CZModemReceiver.h"
#include "zmodem/CZModemSender.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#ifndef BRINDLARK_BENCH_BUILD_TYPE
#define BRINDLARK_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// `size` pseudo-random bytes from a fixed seed, every value among them.
void WriteFile(const std::string& path, size_t size)
{
    std::mt19937_64 random(42);
    std::vector<uint64_t> words((size + 7) / 8);
    for (uint64_t& w : words)
        w = random();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(size));
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    for (;;) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
            return false;
        if (x.gcount() == 0)
            return true;
    }
}

// Starts `argv` in `folder` with `fd` as its standard input and output.
pid_t Start(const std::vector<std::string>& argv, const std::string& folder, int fd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 0);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// sz in `from` sends to `receiver` in `to`; both exit when it is done.
bool RunLrzsz(const std::string& file, const std::string& from, const std::vector<std::string>& receiver, const std::string& to)
{
    int pair[2];
    if (!LoopbackPair(pair))
        return false;
    const pid_t sender = Start({"sz", "-b", file}, from, pair[0]);
    const pid_t receiving = Start(receiver, to, pair[1]);
    close(pair[0]);
    close(pair[1]);
    int senderStatus = -1, receiverStatus = -1;
    if (sender > 0)
        waitpid(sender, &senderStatus, 0);
    if (receiving > 0)
        waitpid(receiving, &receiverStatus, 0);
    return senderStatus == 0 && receiverStatus == 0;
}

bool ReceiveThroughCore(const std::string& file, const std::string& from, const std::string& to,
                        bool askEscapedControls)
{
    CReceiveFolder folder(to);
    RecordingZModemHost host;
    host.keepSent = false;
    CZModemReceiver receiver(host, folder, askEscapedControls);
    ZModemProgramOptions options;
    options.folder = from;
    options.limit = std::chrono::seconds(600);
    options.keepStderr = false;
    const ZModemProgramRun run = RunZModemWithProgram(receiver, host, {"sz", "-b", file}, options);
    return run.failure.empty() && run.exitStatus == 0 && host.result == ZModemResult::Completed;
}

bool SendThroughCore(const std::string& path, const std::string& to)
{
    std::string error;
    std::vector<std::unique_ptr<IZModemSource>> files;
    files.push_back(CSendFile::Open(path, error));
    if (!files.back())
        return false;
    RecordingZModemHost host;
    host.keepSent = false;
    CZModemSender sender(host, std::move(files), "");
    ZModemProgramOptions options;
    options.folder = to;
    options.limit = std::chrono::seconds(600);
    options.keepStderr = false;
    const ZModemProgramRun run = RunZModemWithProgram(sender, host, {"rz", "-b", "-y"}, options);
    return run.failure.empty() && run.exitStatus == 0 && host.result == ZModemResult::Completed;
}

struct Case {
    const char* name;
    std::function<bool(const std::string& to)> run;
    double best = 0;
};

} // namespace

int main(int argc, char** argv)
{
    double megabytes = 100;
    int runs = 3;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--mb" && i + 1 < argc) {
            megabytes = std::atof(argv[++i]);
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_zmodem [--mb N] [--runs N] [--only TEXT]\n");
            return 2;
        }
    }
    const size_t size = static_cast<size_t>(megabytes * 1e6);
    char pattern[] = "/tmp/brindlark-bench-zmodem-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string top = pattern;
    const std::string from = top + "/from", name = "payload.bin";
    fs::create_directories(from);
    WriteFile(from + "/" + name, size);

    Case cases[] = {
        {"receive: sz -> core", [&](const std::string& to) { return ReceiveThroughCore(name, from, to, false); }},
        {"receive: sz -> rz", [&](const std::string& to) { return RunLrzsz(name, from, {"rz", "-b", "-y"}, to); }},
        {"receive: sz -> core -e", [&](const std::string& to) { return ReceiveThroughCore(name, from, to, true); }},
        {"receive: sz -> rz -e", [&](const std::string& to) { return RunLrzsz(name, from, {"rz", "-b", "-y", "-e"}, to); }},
        {"send: core -> rz", [&](const std::string& to) { return SendThroughCore(from + "/" + name, to); }},
    };
    for (int run = 0; run < runs; ++run) {
        for (Case& c : cases) {
            if (!only.empty() && std::string_view(c.name).find(only) == std::string_view::npos)
                continue;
            const std::string to = top + "/to";
            fs::remove_all(to);
            fs::create_directories(to);
            const auto start = Clock::now();
            const bool done = c.run(to);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!done || !SameFile(from + "/" + name, to + "/" + name)) {
                std::fprintf(stderr, "%s: the file did not arrive whole\n", c.name);
                fs::remove_all(top);
                return 1;
            }
            c.best = c.best == 0 ? seconds : std::min(c.best, seconds);
        }
    }
    fs::remove_all(top);

    std::printf("ZModem transfer of %.0f MB over loopback TCP, best of %d run(s); build %s\n", size / 1e6, runs,
                BRINDLARK_BENCH_BUILD_TYPE);
    for (const Case& c : cases)
        if (c.best > 0)
            std::printf("  %-22s %7.2f s %8.1f MB/s\n", c.name, c.best, size / 1e6 / c.best);
    // A ratio of two cases that were both timed.
    const auto ratio = [&](const char* what, const Case& ours, const Case& theirs, const char* against) {
        if (ours.best > 0 && theirs.best > 0)
            std::printf("  %-26s%.2f   (time / time of %s)\n", what, ours.best / theirs.best, against);
    };
    std::printf("Ratios (below 1: faster)\n");
    ratio("receive through the core", cases[0], cases[1], "sz -> rz");
    ratio("the same, escaped", cases[2], cases[3], "sz -> rz -e");
    ratio("send through the core", cases[4], cases[1], "sz -> rz");
    return 0;
}
