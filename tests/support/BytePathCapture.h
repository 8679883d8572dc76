#pragma once
// A capture sink in text form that keeps nothing. Attached to a terminal it makes every
// received byte take the byte-at-a-time path, the reference the direct paths for text runs
// and control sequences are compared with.

#include "terminal/ITerminalHost.h"

class BytePathCapture : public ICaptureSink {
public:
    Form CaptureForm() const override { return Form::Text; }
    void CaptureByte(uint8_t) override {}
    void CaptureCharacter(uint16_t) override {}
    void CaptureNewLine() override {}
    void CaptureBlockEnd() override {}
};
