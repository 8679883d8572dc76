#pragma once
// Collects the parameters and intermediate characters of an escape sequence, control
// sequence or device control string header. Bounded: 32 parameters, 16 distinct
// intermediates; values saturate instead of overflowing.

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

    // A byte below 0x40 of a sequence: digit, ';' or intermediate.
    void Collect(uint8_t b);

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
    void StartParam(bool omitted);

    int32_t m_values[kMaxParams];
    bool m_omitted[kMaxParams];
    uint8_t m_intermediates[kMaxIntermediates];
    int m_paramCount = 0;
    int m_intermediateCount = 0;
    bool m_noParamStarted = true;
    bool m_dropping = false;   // a 33rd parameter: its digits are ignored
};
