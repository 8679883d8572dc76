#pragma once
// The receive side of one script: the queue of received bytes that arrive while the script
// is not waiting, and the matcher of `Wait` (one of several patterns) and `Get` (a number of
// characters).
//
// Threads: Receive is called on the thread that delivers the session's received bytes (the
// connection's I/O thread); Wait and Get on the script's own thread. While a wait without a
// callback is in progress the receiving thread matches each byte at once, under the
// matcher's mutex, and signals the done event when the wait is complete. A wait with a
// callback leaves every byte to the script's thread: the receiving thread queues it (up to
// kCallbackQueueSize) and signals the arrival event, and the script's thread calls the
// callback and matches, without the mutex. Script code therefore never runs on the
// receiving thread, and a callback that never returns cannot hold up the connection. A
// `Wait` first matches the bytes that were queued before it.
//
// A wait ends when it is complete, when its time has passed, or when the script's stop
// event is set (ScriptStopped). A wait that ended by time matches no further bytes: they are
// queued for the next wait.

#include "platform/CEvent.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CScriptMatcher {
public:
    static constexpr size_t kQueueSize = 4096;
    // What waits for a callback that is slower than the host; later bytes are not offered.
    static constexpr size_t kCallbackQueueSize = 256 * 1024;

    // Called with each received byte while a `Wait` with a callback is in progress, before
    // the byte is matched; on the script's thread. An exception it throws ends the wait and
    // is thrown again by Wait.
    using Callback = std::function<void(uint8_t)>;

    // `stop` ends every wait; the owner sets it when the script is to end.
    explicit CScriptMatcher(CEvent& stop) : m_stop(stop) {}
    CScriptMatcher(const CScriptMatcher&) = delete;
    CScriptMatcher& operator=(const CScriptMatcher&) = delete;

    // Receiving thread.
    void Receive(const uint8_t* bytes, size_t n);

    // Script thread. `pattern` holds the alternatives separated by "|"; the result is the
    // alternative that matched, or "" when the time passed. A timeout of kWaitForever waits
    // without a limit.
    std::string Wait(std::string_view pattern, std::chrono::milliseconds timeout, Callback callback);
    // The next `count` characters received after the call, fewer when the time passed.
    std::string Get(size_t count, std::chrono::milliseconds timeout);

private:
    struct Alternative {
        std::string text;
        size_t position = 0;
    };

    // A new wait, with the mutex held.
    void Begin(std::vector<Alternative> alternatives, size_t count, Callback callback);
    // Matches one byte; true when the wait is complete. Called by the receiving thread with
    // the mutex held while waiting, or by the script thread while it drains the queue.
    bool Match(uint8_t b);
    bool MatchPattern(uint8_t b);
    // Matches the queued bytes on the script thread, the mutex released meanwhile; true when
    // one of them completed the wait, else the wait goes on. Of the bytes after the one that
    // completed it, those queued before the wait began are dropped, later ones stay queued.
    bool Drain(std::unique_lock<std::mutex>& lock, bool queuedBeforeWait);
    // A wait with a callback: matches the bytes as they arrive, on the script thread.
    std::string MatchArriving(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout);
    // Blocks until the wait is complete, its time has passed or the stop event is set.
    std::string Block(std::chrono::milliseconds timeout);
    // Ends the wait, with the mutex held: the callback's error is thrown, a stopped script
    // throws ScriptStopped, else the result.
    std::string End();

    CEvent& m_stop;
    std::mutex m_mutex;   // guards every member below while a wait is in progress
    std::deque<uint8_t> m_queue;
    std::vector<Alternative> m_alternatives;
    std::string m_collected;
    size_t m_count = 0;      // 0 in pattern mode
    bool m_waiting = false;  // the receiving thread matches
    bool m_complete = false;
    Callback m_callback;
    std::exception_ptr m_callbackError;
    CEvent m_done{CEvent::Mode::Auto};
    CEvent m_arrived{CEvent::Mode::Auto};   // bytes were queued for a wait with a callback
};
