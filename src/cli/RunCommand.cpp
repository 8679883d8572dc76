#include "cli/RunCommand.h"

#include "cli/CJsonWriter.h"
#include "cli/CRecordingHost.h"
#include "cli/ScreenDump.h"
#include "cli/SettingOption.h"
#include "platform/CScriptedPrompt.h"
#include "platform/CUiDispatcher.h"
#include "script/KeyString.h"
#include "session/CVT420Doc.h"

#include <charconv>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr double kDefaultTimeoutSeconds = 10;

int Fail(const std::string& message)
{
    std::cerr << "brindlark-cli run: " << message << "\n";
    return 2;
}

struct RunOptions {
    bool local = false;
    std::vector<std::string> settings;
    std::vector<std::string> typed;   // decoded
    double timeoutSeconds = kDefaultTimeoutSeconds;
};

bool ParseSeconds(const std::string& text, double& seconds)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, seconds);
    return result.ec == std::errc() && result.ptr == end && seconds > 0;
}

// Returns an empty string on success, else the error to show.
std::string ParseOptions(int argc, char** argv, RunOptions& options)
{
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--local") {
            options.local = true;
        } else if (arg == "--set" && hasValue) {
            options.settings.push_back(argv[++i]);
        } else if (arg == "--type" && hasValue) {
            const std::optional<std::string> bytes = DecodeKeyString(argv[++i]);
            if (!bytes)
                return "--type needs a key string, got \"" + std::string(argv[i]) + "\"";
            options.typed.push_back(*bytes);
        } else if (arg == "--timeout" && hasValue) {
            if (!ParseSeconds(argv[++i], options.timeoutSeconds))
                return "--timeout needs a positive number of seconds";
        } else {
            return "unexpected argument \"" + arg + "\"";
        }
    }
    return options.local ? std::string() : "only the loopback line is offered: give --local";
}

} // namespace

int RunRunCommand(int argc, char** argv)
{
    RunOptions options;
    if (std::string error = ParseOptions(argc, argv, options); !error.empty())
        return Fail(error);

    CUiDispatcher ui;
    CScriptedPrompt prompt;
    // Hears the replies and requests on the I/O thread; read once that thread has ended.
    CRecordingHost recorded;
    CVT420Doc doc(ui, prompt);
    doc.SetMonitor(&recorded);
    for (const std::string& option : options.settings)
        if (std::string error = ApplySettingOption(doc.Settings(), option); !error.empty())
            return Fail(error);
    doc.Settings().SetInt(Setting::HostType, HOST_ECHO);
    if (!doc.Create(true))
        return Fail("cannot open the loopback line");

    for (const std::string& text : options.typed)
        doc.Send(text);
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(options.timeoutSeconds));
    doc.Transport()->WaitUntilIdle(timeout);
    const std::string connection = TransportStateName(doc.ConnectionState());
    // The terminal is read only after its I/O thread has ended.
    doc.Disconnect(false);

    CJsonWriter json;
    json.BeginObject();
    WriteScreenDump(json, doc.Terminal(), doc.Settings(), recorded.Replies(), recorded.Requests());
    json.Key("connection");
    json.Text8(connection);
    json.EndObject();
    std::cout << json.Result() << "\n";
    return 0;
}
