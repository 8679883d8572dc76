#pragma once
// Collects the parameters and intermediate characters of an escape sequence, control
// sequence or device control string header. Bounded: 32 parameters, 16 distinct
// intermediates; values saturate instead of overflowing. Private markers ('?', '>', '=')
// count as intermediates wherever they stand.

#include <cstddef>
#include <cstdint>

// The parameters of one sequence: up to 32 decimal values, each of which may be omitted.
class CParams {
public:
    static constexpr int kMax = 32;

    int Count() const { return m_count; }
    // Parameter k, or `defaultValue` when absent or omitted.
    int32_t Param(int k, int32_t defaultValue) const
    {
        return k < m_count && !m_omitted[k] ? m_values[k] : defaultValue;
    }

private:
    friend class CParamCollector;

    int32_t m_values[kMax];
    bool m_omitted[kMax];
    int m_count = 0;
};

// The distinct intermediate characters of one sequence, in order of arrival.
class CIntermediates {
public:
    static constexpr int kMax = 16;

    int Count() const { return m_count; }
    const uint8_t* Data() const { return m_bytes; }
    bool Has(uint8_t c) const;

private:
    friend class CParamCollector;

    uint8_t m_bytes[kMax];
    int m_count = 0;
};

class CParamCollector {
public:
    void Clear()
    {
        m_params.m_count = 0;
        m_intermediates.m_count = 0;
        m_noParamStarted = true;
        m_dropping = false;
    }

    // A byte below 0x40 of a sequence: digit, ';' or intermediate. Inline: it runs for
    // every parameter byte.
    void Collect(uint8_t b)
    {
        if (b >= '0' && b <= '9')
            CollectDigit(b - '0');
        else if (b == ';')
            CollectSeparator();
        else
            CollectIntermediate(b);
    }

    // Collects the bytes 0x20..0x3F from bytes[i] on into a just cleared collector, as
    // Collect would one by one; returns the index of the first byte not collected.
    size_t CollectRun(const uint8_t* bytes, size_t i, size_t length);

    const CParams& Params() const { return m_params; }
    const CIntermediates& Intermediates() const { return m_intermediates; }

private:
    static constexpr int32_t kMaxValue = 0x7FFFFFFF;

    // Starts the next parameter; parameters past the 32nd are dropped.
    void StartParam(bool omitted)
    {
        if (m_params.m_count == CParams::kMax) {
            m_dropping = true;
            return;
        }
        m_params.m_values[m_params.m_count] = 0;
        m_params.m_omitted[m_params.m_count] = omitted;
        ++m_params.m_count;
    }
    void CollectIntermediate(uint8_t b);
    void CollectSeparator()
    {
        if (m_noParamStarted)
            StartParam(true);
        m_noParamStarted = true;
    }
    // Values saturate at the largest 32-bit value instead of overflowing.
    void CollectDigit(int digit)
    {
        if (m_noParamStarted) {
            m_noParamStarted = false;
            StartParam(false);
        }
        if (m_dropping)
            return;
        int32_t& value = m_params.m_values[m_params.m_count - 1];
        value = value > (kMaxValue - digit) / 10 ? kMaxValue : value * 10 + digit;
    }

    CParams m_params;
    CIntermediates m_intermediates;
    bool m_noParamStarted = true;
    bool m_dropping = false;   // a 33rd parameter: its digits are ignored
};
