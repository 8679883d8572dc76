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

std::string ReplayInput::Take(int argc, char** argv, int& i, bool& taken)
{
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    taken = true;
    if (arg == "--set" && hasValue)
        return ApplySettingOption(settings, argv[++i]);
    if (arg == "--chunk" && hasValue) {
        const std::string value = argv[++i];
        const auto result = std::from_chars(value.data(), value.data() + value.size(), chunk);
        if (result.ec != std::errc() || result.ptr != value.data() + value.size() || chunk == 0)
            return "--chunk needs a positive number";
        return {};
    }
    if ((arg == "-" || arg.rfind("-", 0) != 0) && !havePath) {
        path = arg;
        havePath = true;
        return {};
    }
    taken = false;
    return {};
}

std::string ReplayInput::FeedTo(CVT420Terminal& terminal) const
{
    std::ifstream file;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file)
            return "cannot read \"" + path + "\"";
    }
    if (!Feed(path == "-" ? std::cin : file, chunk, terminal))
        return "cannot read \"" + path + "\"";
    return {};
}

int RunReplayCommand(int argc, char** argv)
{
    ReplayInput input;
    for (int i = 0; i < argc; ++i) {
        bool taken = false;
        if (std::string error = input.Take(argc, argv, i, taken); !error.empty())
            return Fail(error);
        if (!taken)
            return Fail("unexpected argument \"" + std::string(argv[i]) + "\"");
    }

    CRecordingHost host;
    CVT420Terminal terminal(input.settings, host);
    terminal.Reset(false);
    if (std::string error = input.FeedTo(terminal); !error.empty())
        return Fail(error);

    CJsonWriter json;
    json.BeginObject();
    WriteScreenDump(json, terminal, input.settings, host.Replies(), host.Requests());
    json.EndObject();
    std::cout << json.Result() << "\n";
    return 0;
}
