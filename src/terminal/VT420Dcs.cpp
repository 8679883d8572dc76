// Device control strings: what a string does is chosen when its final arrives, its data is
// kept (bounded) and acted on when it ends: a soft font load ('{') or a script sent by the
// host ('$' with 't' for script text, 's' for a script file's path).

#include "terminal/CVT420Terminal.h"

#include <string_view>

void CVT420Terminal::DcsHook(const CParams& params, const CIntermediates& intermediates, uint8_t final)
{
    m_dcsData.clear();
    m_dcsOverflow = false;
    if (final == '{') {
        m_dcsKind = DeviceString::SoftFont;
        for (int k = 0; k < 8; ++k)
            m_dcsParams[k] = params.Param(k, 0);
    } else if (intermediates.Has('$') && (final == 't' || final == 's')) {
        m_dcsKind = final == 's' ? DeviceString::ScriptFile : DeviceString::ScriptText;
    } else {
        m_dcsKind = DeviceString::Ignored;
    }
}

void CVT420Terminal::DcsPut(uint8_t b)
{
    if (m_dcsKind == DeviceString::Ignored)
        return;
    if (m_dcsData.size() >= kMaxDeviceStringData) {
        m_dcsOverflow = true;
        return;
    }
    m_dcsData.push_back(b);   // grows geometrically: a long string costs linear time
}

// An empty string does nothing. A string whose data overflowed the bound is dropped whole:
// a truncated soft font or script must not run.
void CVT420Terminal::DcsUnhook()
{
    if (!m_dcsData.empty() && !m_dcsOverflow) {
        const std::string_view data(reinterpret_cast<const char*>(m_dcsData.data()), m_dcsData.size());
        switch (m_dcsKind) {
        case DeviceString::SoftFont:
            m_softFont.Load(m_dcsParams, m_dcsData.data(), m_dcsData.size());
            m_host.RepaintAll();
            break;
        case DeviceString::ScriptText:
        case DeviceString::ScriptFile:
            m_host.StartScript(data, m_dcsKind == DeviceString::ScriptFile, true);
            break;
        case DeviceString::Ignored:
            break;
        }
    }
    m_dcsKind = DeviceString::Ignored;
    m_dcsData.clear();
}
