#pragma once
// The session files in examples/: what each one holds, written with the session-file code
// itself. MakeExampleSessions writes them; tst_examples checks the checked-in files against
// them byte for byte.

#include "settings/CKeyMap.h"
#include "settings/CSessionFile.h"
#include "settings/CSettings.h"
#include "transport/CTransport.h"

#include <functional>
#include <string>
#include <vector>

struct ExampleSession {
    const char* file;
    std::function<void(CSettings&)> configure;
};

// Both show the main window's tool bar and status bar when opened, and wrap long lines as a
// new session does.
inline std::vector<ExampleSession> ExampleSessions()
{
    const auto bars = [](CSettings& s) {
        s.SetInt(Setting::ToolBar, 1);
        s.SetInt(Setting::StatusBar, 1);
        s.SetInt(Setting::AutoWrap, 1);
    };
    return {
        {"local.ZRN",
         [bars](CSettings& s) {
             bars(s);
             s.SetInt(Setting::HostType, HOST_ECHO);
             s.SetString(Setting::Title, "Local");
         }},
        {"telnet.ZRN",
         [bars](CSettings& s) {
             bars(s);
             s.SetInt(Setting::HostType, HOST_TELNET);
             s.SetString(Setting::HostName, "127.0.0.1");
             s.SetInt(Setting::Port, 23);
         }},
    };
}

// The bytes of an example's file: built-in defaults and the default key map, then its settings.
inline std::string ExampleBytes(const ExampleSession& example)
{
    CSettings settings;
    example.configure(settings);
    return CSessionFile::Write(settings, CKeyMap());
}
