#include "script/CScriptMatcher.h"

#include "platform/CDeadline.h"
#include "script/CScriptException.h"

#include <algorithm>

#include <utility>

namespace {

// The pattern split at every "|": a part before a "|" is kept even when empty (it never
// matches), the last part only when it is not empty.
template <typename Alternative> std::vector<Alternative> SplitPattern(std::string_view pattern)
{
    std::vector<Alternative> alternatives;
    for (size_t bar; (bar = pattern.find('|')) != std::string_view::npos; pattern.remove_prefix(bar + 1))
        alternatives.push_back(Alternative{std::string(pattern.substr(0, bar))});
    if (!pattern.empty())
        alternatives.push_back(Alternative{std::string(pattern)});
    return alternatives;
}

} // namespace

void CScriptMatcher::Receive(const uint8_t* bytes, size_t n)
{
    std::lock_guard lock(m_mutex);
    if (m_waiting && m_callback) {
        const size_t room = kCallbackQueueSize - std::min(m_queue.size(), kCallbackQueueSize);
        m_queue.insert(m_queue.end(), bytes, bytes + std::min(n, room));
        m_arrived.Set();
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!m_waiting) {
            if (m_queue.size() < kQueueSize)
                m_queue.push_back(bytes[i]);
        } else if (Match(bytes[i])) {
            m_waiting = false;
            m_complete = true;
            m_callback = nullptr;
            m_done.Set();
        }
    }
}

void CScriptMatcher::Begin(std::vector<Alternative> alternatives, size_t count, Callback callback)
{
    m_alternatives = std::move(alternatives);
    m_collected.clear();
    m_count = count;
    m_complete = false;
    m_callback = std::move(callback);
    m_callbackError = nullptr;
    m_done.Reset();
    m_arrived.Reset();
}

bool CScriptMatcher::Match(uint8_t b)
{
    if (m_callback) {
        try {
            m_callback(b);
        } catch (...) {
            m_callbackError = std::current_exception();
            return true;
        }
    }
    if (m_count > 0) {
        m_collected.push_back(static_cast<char>(b));
        return m_collected.size() == m_count;
    }
    return MatchPattern(b);
}

// Each alternative advances on its next character; a mismatch restarts it at its first
// character only, so "aab" is not found in "aaab".
bool CScriptMatcher::MatchPattern(uint8_t b)
{
    for (Alternative& alternative : m_alternatives) {
        const std::string& text = alternative.text;
        if (text.empty())
            continue;
        if (static_cast<uint8_t>(text[alternative.position]) != b) {
            alternative.position = static_cast<uint8_t>(text[0]) == b ? 1 : 0;
            continue;
        }
        if (++alternative.position == text.size()) {
            m_collected = text;
            return true;
        }
    }
    return false;
}

// Bytes queued before the wait began are matched first; when one completes it, the rest of
// them are dropped. Bytes that arrive meanwhile are queued behind them and matched next; when
// one of those completes the wait, the bytes after it stay queued, as they would have been
// had the receiving thread matched them.
bool CScriptMatcher::Drain(std::unique_lock<std::mutex>& lock, bool queuedBeforeWait)
{
    for (bool queuedBefore = queuedBeforeWait; !m_queue.empty(); queuedBefore = false) {
        std::deque<uint8_t> taken;
        taken.swap(m_queue);
        lock.unlock();
        size_t used = 0;
        bool complete = false;
        while (used < taken.size() && !complete)
            complete = Match(taken[used++]);
        lock.lock();
        if (complete) {
            if (!queuedBefore)
                m_queue.insert(m_queue.begin(), taken.begin() + static_cast<ptrdiff_t>(used), taken.end());
            m_complete = true;
            return true;
        }
    }
    m_waiting = true;
    return false;
}

std::string CScriptMatcher::Wait(std::string_view pattern, std::chrono::milliseconds timeout, Callback callback)
{
    std::unique_lock lock(m_mutex);
    Begin(SplitPattern<Alternative>(pattern), 0, std::move(callback));
    // With a callback the receiving thread queues from now on, also while the bytes queued
    // before are matched (and their callbacks run).
    m_waiting = m_callback != nullptr;
    if (Drain(lock, true))
        return End();
    if (m_callback)
        return MatchArriving(lock, timeout);
    lock.unlock();
    return Block(timeout);
}

std::string CScriptMatcher::MatchArriving(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout)
{
    const CDeadline deadline(timeout);
    for (;;) {
        lock.unlock();
        const int woken = CEvent::WaitAny({&m_arrived, &m_stop}, deadline.Left());
        lock.lock();
        if (woken != 0 || Drain(lock, false))
            return End();
    }
}

std::string CScriptMatcher::Get(size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    Begin({}, count, nullptr);
    m_waiting = true;
    lock.unlock();
    return Block(timeout);
}

std::string CScriptMatcher::Block(std::chrono::milliseconds timeout)
{
    CEvent::WaitAny({&m_done, &m_stop}, timeout);
    std::lock_guard lock(m_mutex);
    return End();
}

std::string CScriptMatcher::End()
{
    m_waiting = false;
    m_callback = nullptr;
    if (std::exception_ptr error = std::exchange(m_callbackError, nullptr))
        std::rethrow_exception(error);
    if (!m_complete && m_stop.IsSet())
        throw ScriptStopped();
    return m_complete || m_count > 0 ? std::move(m_collected) : std::string();
}
