#pragma once
// A session document whose UI thread is the test's thread, a view that records what it is
// told, and a small test connection for what the loopback line cannot show: opens that fail
// or wait for an abort, writes that fail.

#include "TerminalFixture.h"

#include "platform/CScriptedPrompt.h"
#include "platform/CUiDispatcher.h"
#include "session/CVT420Doc.h"
#include "session/IDocView.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

inline constexpr int kTestHostType = 100;
inline constexpr std::chrono::seconds kPatience(60);   // for conditions that will come true

class CTestTransport : public CTransport {
public:
    struct Behaviour {
        bool openSucceeds = true;
        bool openWaitsForAbort = false;   // Open blocks until Abort, then fails
        bool writeSucceeds = true;
    };

    CTestTransport(ITransportSite& site, Behaviour behaviour)
        : CTransport(site), m_behaviour(behaviour)
    {
    }

    bool Startup() override { return true; }
    bool Open(const CSettings&) override
    {
        m_opening.Set();
        if (m_behaviour.openWaitsForAbort)
            m_aborted.Wait();
        return m_behaviour.openSucceeds && !m_aborted.IsSet();
    }
    bool Close() override
    {
        ++m_closes;
        return true;
    }
    bool Abort() override
    {
        m_aborted.Set();
        return true;
    }
    bool ReceiveStep() override
    {
        m_receiving.Set();
        CEvent::WaitAny({&m_aborted, &m_received});
        return !m_aborted.IsSet();
    }
    bool Write(const uint8_t* bytes, size_t n) override
    {
        std::lock_guard lock(m_mutex);
        m_written.append(reinterpret_cast<const char*>(bytes), n);
        return m_behaviour.writeSucceeds;
    }
    bool ApplySettings(const CSettings&) override
    {
        ++m_applied;
        return true;
    }
    std::string GetName(const CSettings&) const override { return "Test"; }

    // Bytes from the host.
    void HostSends(std::string_view bytes)
    {
        PutReceived(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        m_received.Set();
    }
    CEvent& Opening() { return m_opening; }
    // Set once the connection is up and waits for the host.
    CEvent& Receiving() { return m_receiving; }
    std::string Written() const
    {
        std::lock_guard lock(m_mutex);
        return m_written;
    }
    int Closes() const { return m_closes; }
    int Applied() const { return m_applied; }

private:
    const Behaviour m_behaviour;
    CEvent m_opening{CEvent::Mode::Manual};
    CEvent m_aborted{CEvent::Mode::Manual};
    CEvent m_receiving{CEvent::Mode::Manual};
    CEvent m_received{CEvent::Mode::Auto};
    mutable std::mutex m_mutex;
    std::string m_written;
    std::atomic<int> m_closes{0};
    int m_applied = 0;
};

// Records each notification as a word ("rows 0 0", "cursor", "connection Closed", ...).
class RecordingView : public IDocView {
public:
    void HistoryChanged() override { Add("history"); }
    void RepaintRows(int first, int last) override { Add("rows " + std::to_string(first) + " " + std::to_string(last)); }
    void UpdateCursor() override { Add("cursor"); }
    void WarningBell() override { Add("bell"); }
    void SettingsChanged(uint32_t flags) override { Add("settings " + std::to_string(flags)); }
    void ConnectionState(TransportState state) override { Add(std::string("connection ") + TransportStateName(state)); }
    void TitleChanged() override { Add("title"); }

    bool Saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

    std::vector<std::string> events;
    bool calledOffUiThread = false;
    std::function<void()> onNotify;   // run at every notification

private:
    void Add(std::string event)
    {
        if (std::this_thread::get_id() != m_uiThread)
            calledOffUiThread = true;
        events.push_back(std::move(event));
        if (onNotify)
            onNotify();
    }

    const std::thread::id m_uiThread = std::this_thread::get_id();
};

// Builds a CTestTransport with `behaviour` for kTestHostType, else what a session builds.
inline CVT420Doc::TransportFactory TestTransports(const CTestTransport::Behaviour& behaviour)
{
    return [&behaviour](int hostType, ITransportSite& site) -> std::unique_ptr<CTransport> {
        if (hostType == kTestHostType)
            return std::make_unique<CTestTransport>(site, behaviour);
        return CVT420Doc::BuiltInTransport(hostType, site);
    };
}

struct SessionFixture {
    SessionFixture() { doc.AddView(view); }

    CTestTransport* Test() { return dynamic_cast<CTestTransport*>(doc.Transport()); }

    // Opens a session of `hostType` with the given integer settings.
    bool Open(int hostType, const TerminalFixture::IntSettings& ints = {}, bool connect = true)
    {
        doc.Settings().SetInt(Setting::HostType, hostType);
        for (const auto& [number, value] : ints)
            doc.Settings().SetInt(number, value);
        return doc.Create(connect);
    }

    // Changes settings as the settings dialog does.
    void Edit(const std::function<void(CSettings&)>& change)
    {
        CSettings edited;
        doc.CopySettingsTo(edited);
        change(edited);
        doc.ApplySettingsFrom(edited);
    }

    void Type(std::string_view notation)
    {
        const std::optional<std::string> bytes = DecodeKeyString(notation);
        doc.Send(bytes ? *bytes : std::string(notation));
    }

    bool WaitIdle() { return doc.Transport()->WaitUntilIdle(kPatience); }

    // Runs the UI thread's main loop until `done` holds; false when it never did.
    bool RunUntil(const std::function<bool()>& done)
    {
        const CDeadline deadline(kPatience);
        while (!done()) {
            if (deadline.Passed())
                return false;
            ui.RunPending(std::chrono::milliseconds(100));
        }
        return true;
    }

    std::string Row(int r)
    {
        const std::lock_guard lock(doc.StateLock());
        const CScreenBuffer::Row row = doc.Terminal().Screen().ScreenRow(r);
        return TerminalFixture::Utf8(row.chars, doc.Settings().GetInt(Setting::Columns));
    }

    CUiDispatcher ui;
    CScriptedPrompt prompt;
    CTestTransport::Behaviour behaviour;   // of the next test connection
    RecordingView view;   // outlives the document, which notifies it until its end
    CVT420Doc doc{ui, prompt, TestTransports(behaviour)};
};
