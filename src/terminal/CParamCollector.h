#pragma once
// Collects the parameters and intermediate characters of an escape sequence, control
// sequence or device control string header. Bounded: 32 parameters, 16 distinct
// intermediates; values saturate instead of overflowing.

#include <cstddef>
#include <cstdint>

class CParamCollector {
public:
    static constexpr int kMaxParams = 32;
    static constexpr int kMaxIntermediates = 16;

    void Clear()
    {
        m_paramCount = 0;
        m_intermediateCount = 0;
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

    int ParamCount() const { return m_paramCount; }
    // Parameter k, or `defaultValue` when absent or omitted.
    int32_t Param(int k, int32_t defaultValue) const
    {
        return k < m_paramCount && !m_omitted[k] ? m_values[k] : defaultValue;
    }
    int IntermediateCount() const { return m_intermediateCount; }
    const uint8_t* Intermediates() const { return m_intermediates; }
    bool HasIntermediate(uint8_t c) const;

private:
    static constexpr int32_t kMaxValue = 0x7FFFFFFF;

    // Starts the next parameter; parameters past the 32nd are dropped.
    void StartParam(bool omitted)
    {
        if (m_paramCount == kMaxParams) {
            m_dropping = true;
            return;
        }
        m_values[m_paramCount] = 0;
        m_omitted[m_paramCount] = omitted;
        ++m_paramCount;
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
        int32_t& value = m_values[m_paramCount - 1];
        value = value > (kMaxValue - digit) / 10 ? kMaxValue : value * 10 + digit;
    }

    int32_t m_values[kMaxParams];
    bool m_omitted[kMaxParams];
    uint8_t m_intermediates[kMaxIntermediates];
    int m_paramCount = 0;
    int m_intermediateCount = 0;
    bool m_noParamStarted = true;
    bool m_dropping = false;   // a 33rd parameter: its digits are ignored
};
