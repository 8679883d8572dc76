#include "terminal/CParamCollector.h"

#include <algorithm>

bool CIntermediates::Has(uint8_t c) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_bytes[i] == c)
            return true;
    return false;
}

void CParamCollector::CollectIntermediate(uint8_t b)
{
    if (m_intermediates.Has(b) || m_intermediates.m_count == CIntermediates::kMax)
        return;
    m_intermediates.m_bytes[m_intermediates.m_count++] = b;
}

size_t CParamCollector::CollectRun(const uint8_t* bytes, size_t i, size_t length)
{
    // Numbers and separators, the bulk of every sequence, in locals: `count` parameters are
    // complete, `open` says whether digits of the next one have been read.
    int count = 0;
    int64_t value = 0;
    bool open = false;
    for (; i < length; ++i) {
        const unsigned digit = bytes[i] - unsigned{'0'};
        if (digit <= 9) {
            value = std::min<int64_t>(value * 10 + digit, kMaxValue);
            open = true;
        } else if (bytes[i] == ';') {
            if (count < CParams::kMax) {
                m_params.m_values[count] = static_cast<int32_t>(value);
                m_params.m_omitted[count] = !open;
                ++count;
            }
            value = 0;
            open = false;
        } else {
            break;
        }
    }
    m_params.m_count = count;
    if (open) {
        m_noParamStarted = false;
        StartParam(false);
        if (!m_dropping)
            m_params.m_values[m_params.m_count - 1] = static_cast<int32_t>(value);
    }
    // Intermediates, and whatever parameters follow them, byte by byte.
    for (; i < length && bytes[i] >= 0x20 && bytes[i] <= 0x3F; ++i)
        Collect(bytes[i]);
    return i;
}
