#pragma once
// The macro recorder: turns what the session sends while recording into a script of
// term.Send statements, with a sys.Sleep statement for every pause of more than 500 ms.
// Chunks sent within 500 ms of the previous one join the same term.Send literal.
//
// The session sends from the user-interface thread, its I/O thread (terminal replies) and
// script threads, so the recorder holds a lock.


#include "transport/ITransportSite.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class IUserPrompt;

class CMacroRecorder : public IMacroRecorder {
public:
    static constexpr std::string_view kNothingTypedMessage = "You didn't type anything, so the macro will be ignored.";
    static constexpr int64_t kPauseMilliseconds = 500;

    // Milliseconds on a clock that never goes back.
    using Clock = std::function<int64_t()>;
    static int64_t SteadyMilliseconds();

    explicit CMacroRecorder(Clock clock = SteadyMilliseconds);

    // Starts a new macro; no effect while recording.
    void Start();
    bool Recording() const;
    // A chunk the session sends; ignored unless recording.
    void Record(const uint8_t* bytes, size_t n) override;
    // Ends recording and gives the macro. An empty macro shows "You didn't type anything, so
    // the macro will be ignored." and gives nullopt, as does stopping while not recording.
    std::optional<std::string> Stop(IUserPrompt& prompt);

private:
    void FlushPending();

    Clock m_clock;
    mutable std::mutex m_mutex;
    bool m_recording = false;
    std::string m_macro;
    std::string m_pending;               // encoded text of the term.Send being gathered
    int64_t m_start = 0;
    std::optional<int64_t> m_lastChunk;  // milliseconds since start; none before the first chunk
};
