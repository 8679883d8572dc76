#pragma once
// Watches the bytes the host sends to the printer while the printer controller runs, passes
// them on, and recognises the end sequence (ESC [ 4 i or CSI 4 i), which is not passed on.
// A further start sequence (ESC [ 5 i or CSI 5 i) inside the stream is dropped.

#include <cstdint>
#include <functional>

class CPrinterWatcher {
public:
    using Output = std::function<void(uint8_t)>;

    void Reset();
    // Returns false when the end sequence has just been seen.
    bool Watch(uint8_t b, const Output& put);

private:
    void PutIntroducer(const Output& put) const;

    int m_state = 0;
    bool m_eightBit = false;
};
