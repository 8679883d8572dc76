#include "terminal/CParamCollector.h"

namespace {
constexpr int32_t kMaxValue = 0x7FFFFFFF;
}

bool CParamCollector::HasIntermediate(uint8_t c) const
{
    for (int i = 0; i < m_intermediateCount; ++i)
        if (m_intermediates[i] == c)
            return true;
    return false;
}

// Starts parameter number m_paramCount; parameters past the 32nd are dropped.
void CParamCollector::StartParam(bool omitted)
{
    if (m_paramCount == kMaxParams) {
        m_dropping = true;
        return;
    }
    m_values[m_paramCount] = 0;
    m_omitted[m_paramCount] = omitted;
    ++m_paramCount;
}

void CParamCollector::Collect(uint8_t b)
{
    if (b >= '0' && b <= '9') {
        if (m_noParamStarted) {
            m_noParamStarted = false;
            StartParam(false);
        }
        if (m_dropping)
            return;
        int32_t& value = m_values[m_paramCount - 1];
        const int digit = b - '0';
        value = value > (kMaxValue - digit) / 10 ? kMaxValue : value * 10 + digit;
        return;
    }
    if (b == ';') {
        if (m_noParamStarted)
            StartParam(true);
        m_noParamStarted = true;
        return;
    }
    if (HasIntermediate(b) || m_intermediateCount == kMaxIntermediates)
        return;
    m_intermediates[m_intermediateCount++] = b;
}
