#pragma once

#include "settings/CSettings.h"

#include <cstddef>
#include <string>

class CVT420Terminal;

// What a replay reads and how: the settings of the fresh terminal, the block size and the
// input ("-" for standard input).
struct ReplayInput {
    CSettings settings;
    size_t chunk = 2048;
    std::string path = "-";
    bool havePath = false;

    // Takes argv[i] (and its value, advancing i) when it is a replay argument: --set, --chunk
    // or the input. An error text when it is wrong; empty when taken or not a replay argument
    // (then `taken` is false).
    std::string Take(int argc, char** argv, int& i, bool& taken);
    // Feeds the input to `terminal` a block at a time; an error text when it cannot be read.
    std::string FeedTo(CVT420Terminal& terminal) const;
};

// brindlark-cli replay [--set Key=Value]... [--chunk N] [FILE|-]
int RunReplayCommand(int argc, char** argv);
