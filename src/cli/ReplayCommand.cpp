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
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kDefaultChunk = 2048;

int Fail(const std::string& message)
{
    return CommandFailure("replay", message);
}

bool ReadAll(const std::string& path, std::string& bytes)
{
    if (path == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

    std::string input;
    if (!ReadAll(path, input))
        return Fail("cannot read \"" + path + "\"");

    CRecordingHost host;
    CVT420Terminal terminal(settings, host);
    terminal.Reset(false);
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
    for (size_t offset = 0; offset < input.size(); offset += chunk)
        terminal.Receive(bytes + offset, std::min(chunk, input.size() - offset));

    CJsonWriter json;
    json.BeginObject();
    WriteScreenDump(json, terminal, settings, host.Replies(), host.Requests());
    json.EndObject();
    std::cout << json.Result() << "\n";
    return 0;
}
