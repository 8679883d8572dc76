#pragma once
// Where a session starts scripts: the log-in script, and scripts the host starts.

#include <string_view>

class IScriptRunner {
public:
    virtual ~IScriptRunner() = default;
    // `text` is script text, or the path of a script file when `isFile`. Called on the UI
    // thread (log-in script) or the I/O thread (started by the host).
    virtual void StartScript(std::string_view text, bool isFile, bool startedByHost) = 0;
};
