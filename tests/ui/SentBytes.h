#pragma once
// What a session sends to the host, recorded where the macro recorder would record it.

#include "transport/ITransportSite.h"

#include <mutex>
#include <string>
#include <utility>

// Records what the session sends to the host.
class SentBytes : public IMacroRecorder {
public:
    void Record(const uint8_t* bytes, size_t n) override
    {
        std::lock_guard lock(m_mutex);
        m_sent.append(reinterpret_cast<const char*>(bytes), n);
        ++m_sends;
    }
    // How many Send calls there were since the last Take.
    int Sends()
    {
        std::lock_guard lock(m_mutex);
        return m_sends;
    }
    std::string Take()
    {
        std::lock_guard lock(m_mutex);
        m_sends = 0;
        return std::exchange(m_sent, {});
    }

private:
    std::mutex m_mutex;
    std::string m_sent;
    int m_sends = 0;
};
