// brindlark-cli: the headless front end.

#include "cli/ReplayCommand.h"

#include <cstring>
#include <iostream>

namespace {

constexpr const char* kUsage =
    "usage: brindlark-cli replay [--set Key=Value]... [--chunk N] [FILE|-]\n"
    "  Feeds FILE (or standard input) to a fresh terminal and prints its screen as JSON.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "replay") == 0)
        return RunReplayCommand(argc - 2, argv + 2);
    std::cerr << kUsage;
    return 2;
}
