#include "terminal/CParamCollector.h"

#include <algorithm>

bool CParamCollector::HasIntermediate(uint8_t c) const
{
    for (int i = 0; i < m_intermediateCount; ++i)
        if (m_intermediates[i] == c)
            return true;
    return false;
}

void CParamCollector::CollectIntermediate(uint8_t b)
{
    if (HasIntermediate(b) || m_intermediateCount == kMaxIntermediates)
        return;
    m_intermediates[m_intermediateCount++] = b;
}

size_t CParamCollector::CollectRun(const uint8_t* bytes, size_t i, size_t length)
{
    const auto isDigit = [](uint8_t b) { return b >= '0' && b <= '9'; };
    while (i < length) {
        const uint8_t b = bytes[i];
        if (isDigit(b)) {
            int64_t value = 0;
            if (m_noParamStarted) {
                m_noParamStarted = false;
                StartParam(false);
            } else if (!m_dropping) {
                value = m_values[m_paramCount - 1];
            }
            for (; i < length && isDigit(bytes[i]); ++i)
                value = std::min<int64_t>(value * 10 + (bytes[i] - '0'), kMaxValue);
            if (!m_dropping)
                m_values[m_paramCount - 1] = static_cast<int32_t>(value);
        } else if (b == ';') {
            CollectSeparator();
            ++i;
        } else if (b >= 0x20 && b <= 0x3F) {
            CollectIntermediate(b);
            ++i;
        } else {
            break;
        }
    }
    return i;
}
