#pragma once
// A connection for tests of the program's threads: an open that hangs until it is aborted,
// a host that floods the session with output, or one that waits quietly; the bytes written
// to it are kept.

#include "session/CVT420Doc.h"
#include "transport/CTransport.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

inline constexpr int kStubHostType = 100;

class StubTransport : public CTransport {
public:
    struct Behaviour {
        bool openHangs = false;
        bool floods = false;
    };

    StubTransport(ITransportSite& site, Behaviour behaviour)
        : CTransport(site), m_behaviour(behaviour)
    {
    }

    bool Startup() override { return true; }
    bool Open(const CSettings&) override
    {
        if (m_behaviour.openHangs)
            m_aborted.Wait();
        return !m_aborted.IsSet();
    }
    bool Close() override { return true; }
    bool Abort() override
    {
        m_aborted.Set();
        return true;
    }
    bool ReceiveStep() override
    {
        if (!m_behaviour.floods) {
            m_aborted.Wait();
            return false;
        }
        static const std::string kLine = "flooding the session with output, line after line\r\n";
        for (int i = 0; i < 40 && !m_aborted.IsSet(); ++i)
            PutReceived(reinterpret_cast<const uint8_t*>(kLine.data()), kLine.size());
        return !m_aborted.IsSet();
    }
    bool Write(const uint8_t* bytes, size_t n) override
    {
        std::lock_guard lock(m_mutex);
        m_written.append(reinterpret_cast<const char*>(bytes), n);
        return true;
    }
    // What was written to the connection so far.
    std::string Written()
    {
        std::lock_guard lock(m_mutex);
        return m_written;
    }
    bool ApplySettings(const CSettings&) override { return true; }
    std::string GetName(const CSettings&) const override { return "Stub"; }

private:
    const Behaviour m_behaviour;
    CEvent m_aborted{CEvent::Mode::Manual};
    std::mutex m_mutex;
    std::string m_written;
};

// Builds a StubTransport with `behaviour` for kStubHostType and for Telnet (so that no test
// reaches the network), else what a session builds.
inline CVT420Doc::TransportFactory StubTransports(const StubTransport::Behaviour& behaviour)
{
    return [&behaviour](int hostType, ITransportSite& site) -> std::unique_ptr<CTransport> {
        if (hostType == kStubHostType || hostType == HOST_TELNET)
            return std::make_unique<StubTransport>(site, behaviour);
        return CVT420Doc::BuiltInTransport(hostType, site);
    };
}
