#include "cli/ReplayCommand.h"

#include "cli/CommandFailure.h"
#include "cli/CJsonWriter.h"
#include "cli/CRecordingHost.h"
#include "cli/ScreenDump.h"
#include "cli/SettingOption.h"
#include "settings/CSettings.h"
#include "terminal/CVT420Terminal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr size_t kDefaultChunk = 2048;

int Fail(const std::string& message)
{
    return CommandFailure("replay", message);
}

// Reads the next block of the input: `size` bytes, fewer only at its end.
void ReadBlock(std::istream& in, size_t size, std::string& block)
{
    static constexpr size_t kPiece = 65536;
    block.clear();
    char piece[kPiece];
    while (block.size() < size) {
        in.read(piece, static_cast<std::streamsize>(std::min(kPiece, size - block.size())));
        if (in.gcount() == 0)
            return;
        block.append(piece, static_cast<size_t>(in.gcount()));
    }
}

// Feeds the input to the terminal in blocks of `chunk` bytes as it is read, so that an input
// of any length takes no more memory than one block; false when the input could not be read.
bool Feed(std::istream& in, size_t chunk, CVT420Terminal& terminal)
{
    std::string block;
    for (ReadBlock(in, chunk, block); !block.empty(); ReadBlock(in, chunk, block))
        terminal.Receive(reinterpret_cast<const uint8_t*>(block.data()), block.size());
    return !in.bad();
}

} // namespace

int RunReplayCommand(int argc, char** argv)
{
    CSettings settings;
    size_t chunk = kDefaultChunk;
    std::string path = "-";
    bool havePath = false;

    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--set" && hasValue) {
            if (std::string error = ApplySettingOption(settings, argv[++i]); !error.empty())
                return Fail(error);
        } else if (arg == "--chunk" && hasValue) {
            const std::string value = argv[++i];
            const auto result = std::from_chars(value.data(), value.data() + value.size(), chunk);
            if (result.ec != std::errc() || result.ptr != value.data() + value.size() || chunk == 0)
                return Fail("--chunk needs a positive number");
        } else if ((arg == "-" || arg.rfind("-", 0) != 0) && !havePath) {
            path = arg;
            havePath = true;
        } else {
            return Fail("unexpected argument \"" + arg + "\"");
        }
    }

    std::ifstream file;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file)
            return Fail("cannot read \"" + path + "\"");
    }
    std::istream& in = path == "-" ? std::cin : file;

    CRecordingHost host;
    CVT420Terminal terminal(settings, host);
    terminal.Reset(false);
    if (!Feed(in, chunk, terminal))
        return Fail("cannot read \"" + path + "\"");

    CJsonWriter json;
    json.BeginObject();
    WriteScreenDump(json, terminal, settings, host.Replies(), host.Requests());
    json.EndObject();
    std::cout << json.Result() << "\n";
    return 0;
}
