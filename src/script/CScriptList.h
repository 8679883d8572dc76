#pragma once
// The scripts of one session. Scripts start from every source (the log-in script, the
// run-script command, the command line, buttons and keys, the host); each runs on its own
// thread and is offered every block the session receives. A finished script stays in the
// list until the next received block, which removes and destroys it.
//
// Threads: StartScript on any thread (the host's scripts start on the I/O thread); Received
// on the thread that delivers received bytes; EndAll, and the destructor, on the UI thread.
// EndAll stops every script and waits until each has ended, serving the dispatcher's calls
// meanwhile (a `Wait` callback may be in one); no script starts after it.

#include "script/IScriptRunner.h"
#include "terminal/CVT420Terminal.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CScript;
class IScriptSession;

class CScriptList : public IScriptRunner, public IReceiveTap {
public:
    static constexpr const char* kCannotLoad = "Cannot load script file.";
    static constexpr const char* kCannotStart = "Cannot start the script: ";

    explicit CScriptList(std::shared_ptr<IScriptSession> session);
    ~CScriptList() override;
    CScriptList(const CScriptList&) = delete;
    CScriptList& operator=(const CScriptList&) = delete;

    // `text` is script text, or the path of a script file when `isFile`; a file that cannot
    // be read is reported ("Cannot load script file.") and nothing starts.
    void StartScript(std::string_view text, bool isFile, bool startedByHost) override;
    void Received(const uint8_t* bytes, size_t n) override;
    void EndAll();

    bool AnyRunning() const;
    // Scripts that ended with an error or could not load or start, counted once the report
    // was shown.
    int Errors() const { return m_errors.load(); }

private:
    void Report(const std::string& text);

    const std::shared_ptr<IScriptSession> m_session;
    std::atomic<int> m_errors{0};
    mutable std::mutex m_mutex;   // guards m_scripts and m_ended
    std::vector<std::shared_ptr<CScript>> m_scripts;
    bool m_ended = false;
};
