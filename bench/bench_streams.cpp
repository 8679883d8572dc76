// Writes the throughput benchmark's streams to files, for benchmarks that feed a whole
// program (bench_display.py) rather than the interpreter alone.
//
// Usage: bench_streams [--mb N] DIR
//   writes DIR/plain.bin, DIR/dense.bin and DIR/region.bin, N MB (10^6 bytes) each
//   (default 20).

#include "StreamGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    double mb = 20;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mb" && i + 1 < argc)
            mb = std::atof(argv[++i]);
        else if (!arg.empty() && arg[0] != '-' && dir.empty())
            dir = arg;
        else {
            std::fprintf(stderr, "usage: bench_streams [--mb N] DIR\n");
            return 2;
        }
    }
    if (dir.empty() || mb <= 0) {
        std::fprintf(stderr, "usage: bench_streams [--mb N] DIR\n");
        return 2;
    }
    const auto target = static_cast<size_t>(mb * 1e6);
    const BenchStream streams[] = {MakePlainStream(target), MakeDenseStream(target), MakeRegionStream(target)};
    for (const BenchStream& s : streams) {
        const std::string path = dir + "/" + s.name + ".bin";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) != s.bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "bench_streams: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s %zu bytes\n", path.c_str(), s.bytes.size());
    }
    return 0;
}
