// Receive throughput of the interpreter against libvterm (the comparison baseline) on four
// generated streams. Prints MB/s per engine (best of several runs) and a checksum of each
// engine's final screen, so the work is observable and cannot be optimised away.
//
// Usage: bench_receive [--mb N] [--runs N] [--stream NAME] [--engine brindlark|libvterm]
//   --mb      size of each stream in MB (10^6 bytes), default 50
//   --runs    timed runs per engine per stream, the best counts, default 3
//   --stream  only the named stream (plain, wrap, dense, region, colour8bit, utf8)
//   --engine  only one engine (for profiling)

#include "StreamGenerator.h"

#include "platform/CScriptedPrompt.h"
#include "session/CCapture.h"

#include "settings/CSettings.h"
#include "terminal/CVT420Terminal.h"
#include "terminal/CharsetTables.h"
#include "terminal/ITerminalHost.h"

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef BRINDLARK_BENCH_BUILD_TYPE
// Stands in when the build defines no build type, so the header line still prints.
#define BRINDLARK_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

// Both engines get the stream in pieces of this size; the last piece may be shorter.
constexpr size_t kChunk = 2048;
// Both engines keep this many scrolled-off lines: Brindlark through its SaveLines setting,
// libvterm through VtermScrollback.
constexpr int kHistoryLines = 1000;
// --capture FILE: our terminal captures its text into FILE, as "Capture to file" does.
std::string captureFile;

// Holds one engine's figures for one stream; a default Result with 0 seconds stands for an engine
// that was not run.
struct Result {
    double seconds = 0;       // best run
    uint64_t checksum = 0;    // sum of the character codes on the final screen
    int historyLines = 0;     // lines kept in history at the end
};

// ----------------------------------------------------------------------------------------
// Brindlark

class NullHost : public ITerminalHost {
public:
    // Any bytes the terminal would send back are dropped; nothing reads them here.
    void SendToHost(std::string_view) override {}
};

// Builds a new terminal with the same settings on every run, so runs do not share state. The timed
// span covers only the Receive calls and, when capturing, Stop, so writing the capture is counted.
Result RunBrindlarkOnce(const std::vector<uint8_t>& bytes, bool utf8)
{
    CSettings settings;
    if (utf8)
        settings.SetInt(Setting::PrimarySet, Charset::Utf8);
    settings.SetInt(Setting::SaveLines, kHistoryLines);
    settings.SetInt(Setting::AutoWrap, 1);   // as libvterm wraps
    settings.SetInt(Setting::Lines, kStreamRows);
    settings.SetInt(Setting::Columns, kStreamColumns);
    NullHost host;
    auto terminal = std::make_unique<CVT420Terminal>(settings, host);
    CScriptedPrompt prompt;
    std::optional<CCapture> capture;
    // With --capture, a capture that fails to start ends the program with status 1 rather than
    // timing a run without it.
    if (!captureFile.empty()) {
        capture.emplace(settings);
        if (capture->Start(captureFile, prompt) != CCapture::StartResult::Started) {
            std::fprintf(stderr, "bench_receive: cannot capture into %s\n", captureFile.c_str());
            std::exit(1);
        }
        terminal->SetCapture(&*capture);
    }

    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < bytes.size(); i += kChunk)
        terminal->Receive(bytes.data() + i, std::min(kChunk, bytes.size() - i));
    if (capture)
        capture->Stop();
    const auto stop = std::chrono::steady_clock::now();

    Result r;
    r.seconds = std::chrono::duration<double>(stop - start).count();
    const CScreenBuffer& screen = terminal->Screen();
    // Right halves of wide characters are skipped so a two-cell character counts once, as the
    // libvterm loop does by jumping over the covered cell.
    for (int row = 0; row < kStreamRows; ++row) {
        const CScreenBuffer::Row line = screen.ScreenRow(row);
        for (int c = 0; c < kStreamColumns; ++c)
            if (line.chars[c] != CScreenBuffer::kWideRightHalf)
                r.checksum += line.chars[c];
    }
    r.historyLines = screen.HistoryCount();
    return r;
}

// ----------------------------------------------------------------------------------------
// libvterm, with a history ring kept by the benchmark: every line scrolled off the top is
// copied into a preallocated ring of kHistoryLines lines, as a terminal with history must.

struct VtermScrollback {
    std::vector<VTermScreenCell> cells = std::vector<VTermScreenCell>(static_cast<size_t>(kHistoryLines) * kStreamColumns);
    std::vector<int> widths = std::vector<int>(kHistoryLines);
    // next is the slot the next line goes into; count saturates at kHistoryLines.
    int next = 0;
    int count = 0;
};

// Writes one line into slot next, overwriting the oldest line once the ring is full: after 1001
// lines next is 1 and count stays 1000. At most 80 cells are copied.
int VtermPushLine(int cols, const VTermScreenCell* cells, void* user)
{
    auto& ring = *static_cast<VtermScrollback*>(user);
    const int n = std::min(cols, kStreamColumns);
    std::memcpy(&ring.cells[static_cast<size_t>(ring.next) * kStreamColumns], cells, n * sizeof(VTermScreenCell));
    ring.widths[ring.next] = n;
    ring.next = (ring.next + 1) % kHistoryLines;
    ring.count = std::min(ring.count + 1, kHistoryLines);
    return 1;
}

// Feeds libvterm the same chunks as Brindlark; lines scrolled off the top reach VtermPushLine
// through the callbacks.
Result RunVtermOnce(const std::vector<uint8_t>& bytes, bool utf8)
{
    auto ring = std::make_unique<VtermScrollback>();
    VTerm* vt = vterm_new(kStreamRows, kStreamColumns);
    vterm_set_utf8(vt, utf8 ? 1 : 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    // Built once on the first call, with only sb_pushline set; ring.get() is passed as the user
    // pointer that this callback receives.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.sb_pushline = VtermPushLine;
        return c;
    }();
    vterm_screen_set_callbacks(screen, &callbacks, ring.get());
    // The alternate screen is off and the screen is reset with the hard flag before timing starts.
    vterm_screen_enable_altscreen(screen, 0);
    vterm_screen_reset(screen, 1);

    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < bytes.size(); i += kChunk)
        vterm_input_write(vt, reinterpret_cast<const char*>(bytes.data()) + i, std::min(kChunk, bytes.size() - i));
    const auto stop = std::chrono::steady_clock::now();

    Result r;
    r.seconds = std::chrono::duration<double>(stop - start).count();
    for (int row = 0; row < kStreamRows; ++row) {
        for (int c = 0; c < kStreamColumns; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, c}, &cell);
            // An empty cell counts as a space (0x20).
            r.checksum += cell.chars[0] ? cell.chars[0] : ' ';
            c += cell.width > 1 ? cell.width - 1 : 0;   // the cells a wide character covers
        }
    }
    r.historyLines = ring->count;
    vterm_free(vt);
    return r;
}

// ----------------------------------------------------------------------------------------

template <typename Run>
Result Best(Run run, const BenchStream& stream, int runs)
{
    Result best;
    for (int k = 0; k < runs; ++k) {
        const Result r = run(stream.bytes, stream.utf8);
        // The first run always sets best; after that only a faster run replaces it, checksum and
        // history included, so the figures shown come from the fastest run.
        if (k == 0 || r.seconds < best.seconds)
            best = r;
    }
    return best;
}

double MBps(size_t bytes, double seconds)
{
    // Returns zero when nothing was timed, as for an engine left out; for example, 50,000,000
    // bytes in 0.5 s gives 100 MB/s.
    return seconds > 0 ? bytes / 1e6 / seconds : 0;
}

[[noreturn]] void Usage()
{
    std::fprintf(stderr,
                 "usage: bench_receive [--mb N] [--runs N] [--stream plain|wrap|dense|region|colour8bit|utf8]"
                 " [--engine brindlark|libvterm] [--capture FILE]\n");
    // Exits with status 2 for bad usage.
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    double megabytes = 50;
    int runs = 3;
    std::string onlyStream;
    std::string onlyEngine;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Every option takes a value, so an option last on the line is a usage error.
        if (i + 1 >= argc)
            Usage();
        if (arg == "--mb")
            megabytes = std::atof(argv[++i]);
        else if (arg == "--runs")
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--stream")
            onlyStream = argv[++i];
        else if (arg == "--engine")
            onlyEngine = argv[++i];
        else if (arg == "--capture")
            captureFile = argv[++i];
        else
            Usage();
    }
    if (megabytes <= 0 || (!onlyEngine.empty() && onlyEngine != "brindlark" && onlyEngine != "libvterm"))
        Usage();
    const bool runOurs = onlyEngine.empty() || onlyEngine == "brindlark";
    const bool runVterm = onlyEngine.empty() || onlyEngine == "libvterm";
    // For example, --mb 0.5 gives 500000 bytes.
    const size_t target = static_cast<size_t>(megabytes * 1e6);

    using Maker = BenchStream (*)(size_t);
    // The order here is the order of the table rows, and the names are what --stream matches.
    const std::pair<const char*, Maker> makers[] = {
        {"plain", MakePlainStream},
        {"wrap", MakeWrapStream},
        {"dense", MakeDenseStream},
        {"region", MakeRegionStream},
        {"colour8bit", MakeColour8BitStream},
        {"utf8", MakeUtf8Stream},
    };

    std::printf("Receive throughput, %dx%d screen, %d history lines, %zu-byte chunks, best of %d run(s); build %s\n",
                kStreamColumns, kStreamRows, kHistoryLines, kChunk, runs, BRINDLARK_BENCH_BUILD_TYPE);
    std::printf("%-11s %8s %16s %14s %7s   %-24s %-24s\n", "stream", "size MB", "Brindlark MB/s", "libvterm MB/s",
                "ratio", "Brindlark screen/history", "libvterm screen/history");
    // Stays false when --stream names no stream, which then ends in the usage message after the
    // header lines were printed.
    bool matched = false;
    for (const auto& [name, make] : makers) {
        if (!onlyStream.empty() && onlyStream != name)
            continue;
        matched = true;
        // Each stream is generated once and reused for every run of both engines, so generation
        // time is never timed.
        const BenchStream stream = make(target);
        const size_t size = stream.bytes.size();
        Result ours;
        Result theirs;
        if (runOurs)
            ours = Best(RunBrindlarkOnce, stream, runs);
        if (runVterm)
            theirs = Best(RunVtermOnce, stream, runs);
        const double oursRate = MBps(size, ours.seconds);
        const double theirRate = MBps(size, theirs.seconds);
        // Stays "-" unless both engines ran and libvterm took measurable time.
        char ratio[32] = "-";
        if (runOurs && runVterm && theirRate > 0)
            std::snprintf(ratio, sizeof ratio, "%.2fx", oursRate / theirRate);
        char oursCheck[40] = "-";
        // Each holds checksum and history count, or "-" for an engine not run.
        char theirCheck[40] = "-";
        if (runOurs)
            std::snprintf(oursCheck, sizeof oursCheck, "%llu/%d", static_cast<unsigned long long>(ours.checksum), ours.historyLines);
        if (runVterm)
            std::snprintf(theirCheck, sizeof theirCheck, "%llu/%d", static_cast<unsigned long long>(theirs.checksum), theirs.historyLines);
        std::printf("%-11s %8.1f %16.1f %14.1f %7s   %-24s %-24s\n", stream.name.c_str(), size / 1e6, oursRate, theirRate,
                    ratio, oursCheck, theirCheck);
        // Flushes each row so results show as each stream finishes.
        std::fflush(stdout);
    }
    if (!matched)
        Usage();
    return 0;
}
