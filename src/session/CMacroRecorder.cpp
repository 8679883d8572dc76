#include "session/CMacroRecorder.h"

#include "settings/QuotedKeyString.h"
#include "settings/UserMessage.h"

#include <chrono>

int64_t CMacroRecorder::SteadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

CMacroRecorder::CMacroRecorder(Clock clock) : m_clock(std::move(clock)) {}

void CMacroRecorder::Start()
{
    std::lock_guard lock(m_mutex);
    if (m_recording)
        return;
    m_macro.clear();
    m_pending.clear();
    m_start = m_clock();
    m_lastChunk.reset();
    m_recording = true;
}

bool CMacroRecorder::Recording() const
{
    std::lock_guard lock(m_mutex);
    return m_recording;
}

void CMacroRecorder::Record(const uint8_t* bytes, size_t n)
{
    std::lock_guard lock(m_mutex);
    if (!m_recording || n == 0)
        return;
    const int64_t now = m_clock() - m_start;
    if (m_lastChunk && now - *m_lastChunk > kPauseMilliseconds) {
        FlushPending();
        m_macro += "sys.Sleep(" + std::to_string(now - *m_lastChunk) + ");\r\n";
    }
    m_pending += EncodeQuotedKeyString(std::string_view(reinterpret_cast<const char*>(bytes), n));
    m_lastChunk = now;
}

std::optional<std::string> CMacroRecorder::Stop(IUserPrompt& prompt)
{
    std::unique_lock lock(m_mutex);
    if (!m_recording)
        return std::nullopt;
    m_recording = false;
    FlushPending();
    std::string macro = std::move(m_macro);
    m_macro.clear();
    lock.unlock();
    if (!macro.empty())
        return macro;
    ShowMessage(prompt, kNothingTypedMessage);
    return std::nullopt;
}

void CMacroRecorder::FlushPending()
{
    if (m_pending.empty())
        return;
    m_macro += "term.Send(\"" + m_pending + "\");\r\n";
    m_pending.clear();
}
