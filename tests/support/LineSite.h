#pragma once
// A session for one connection, without a terminal: what the connection delivers goes to an
// output of the test's choice (by default kept as text), messages are recorded. The test's
// thread is its UI thread.

#include "platform/CDeadline.h"
#include "platform/CScriptedPrompt.h"
#include "platform/CStateLock.h"
#include "platform/CUiDispatcher.h"
#include "settings/CSettings.h"
#include "settings/SettingsTable.h"
#include "transport/ITransportSite.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// What a connection delivered, as text; any thread.
class ReceivedText {
public:
    void Take(const uint8_t* bytes, size_t n)
    {
        std::lock_guard lock(m_mutex);
        m_text.append(reinterpret_cast<const char*>(bytes), n);
    }
    std::string Text() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    size_t Size() const
    {
        std::lock_guard lock(m_mutex);
        return m_text.size();
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

// `Output` takes what the connection delivers with Take(bytes, n), on the I/O thread.
template <class Transport, class Output = ReceivedText>
class LineSite : public ITransportSite {
public:
    static constexpr std::chrono::seconds kPatience{60};

    LineSite() : m_transport(std::make_unique<Transport>(*this)) {}
    ~LineSite() override { m_transport->Stop(); }

    Transport& Line() { return *m_transport; }
    void Start() { m_transport->Start(); }
    Output& Received() { return m_output; }
    CScriptedPrompt& ScriptedPrompt() { return m_prompt; }

    std::string Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    bool Ended() const { return m_ended; }

    // Serves the connection's calls until `condition` holds; false when kPatience passed first.
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience)
    {
        const CDeadline deadline(patience);
        while (!condition()) {
            if (deadline.Passed())
                return false;
            m_ui.RunPending(std::chrono::milliseconds(5));
        }
        return true;
    }

    // ITransportSite
    CSettings& Settings() override { return m_settings; }
    CStateLock& StateLock() override { return m_state; }
    void TakeHostOutput(const uint8_t* bytes, size_t n) override { m_output.Take(bytes, n); }
    ITransfer* Transfer() override { return nullptr; }
    IMacroRecorder* Recorder() override { return nullptr; }
    CUiDispatcher& Ui() override { return m_ui; }
    IUserPrompt& Prompt() override { return m_prompt; }
    void ShowMessage(std::string_view text) override
    {
        std::lock_guard lock(m_mutex);
        m_messages.append(text).append("\n");
    }
    void ConnectionEnded() override { m_ended = true; }

private:
    CUiDispatcher m_ui;
    CStateLock m_state;
    CSettings m_settings;
    CScriptedPrompt m_prompt;
    Output m_output;
    mutable std::mutex m_mutex;   // guards the messages
    std::string m_messages;
    std::atomic<bool> m_ended{false};
    std::unique_ptr<Transport> m_transport;   // last: goes first
};
