#pragma once
// The byte-level state machine for DEC/ANSI host output: ground, escape, control sequence,
// device control string, printer controller and transfer detection. It collects parameters
// and intermediates and recognises where a sequence ends, and gives nothing a meaning: it
// hands everything, as arguments, to a performer (the interpreter), whose members it calls
// directly so that they inline:
//
//   size_t PrintRun(const uint8_t* bytes, size_t length)
//       Direct path: takes the longest run of text at the start of `bytes` and returns its
//       length; 0 when the run is empty or the performer needs the byte-at-a-time path.
//   VTCode Decode(uint8_t b)       what byte b stands for in the ground state (in UTF-8
//                                  mode only bytes below 0x80)
//   void Print(uint16_t code)      a graphic character
//   void PrintDecoded(char32_t c)  a character decoded from UTF-8 (U+FFFD for malformed input)
//   void Execute(uint16_t code)    a control; the parser itself acts on ESC, CSI, DCS, ST and
//                                  SUB, and returns to ground before it executes CAN
//   bool EscDispatch(const CIntermediates&, uint8_t final)
//       An escape sequence; true when the performer gave it a meaning. ESC [, ESC P and
//       ESC \ (any intermediates) are CSI, DCS and ST only when it did not.
//   void CsiDispatch(const CParams&, const CIntermediates&, uint8_t final)
//   void DcsHook(const CParams&, const CIntermediates&, uint8_t final)
//   void DcsPut(uint8_t b)         one data byte of the device control string
//   void DcsUnhook()               the string ended (ST); the state is ground already
//   void PrinterPut(uint8_t b)     a byte for the printer while the printer controller runs
//   void PrinterControllerEnded()  the printer controller's end sequence was seen
//   void TransferStart()           transfer detection saw the rest of a ZModem start header
//
// The parser is in the ground state before every dispatch, so a performer may move it on
// (EnterPrinterController, DetectTransfer) from inside a call. Not thread-safe: one thread
// feeds it.
//
// UTF-8 mode: bytes 0x80..0xFF are never controls. In the ground state they are decoded as
// UTF-8, across calls; in an escape or control sequence such a byte abandons the sequence and
// is taken as text; in a device control string it is data (only ESC \ ends it). C1 controls
// work only in their 7-bit form, ESC and a final 0x40..0x5F.

#include "print/CPrinterWatcher.h"
#include "terminal/CParamCollector.h"
#include "terminal/Utf8.h"

#include <cstddef>
#include <cstdint>

// A byte of the ground state under the performer's character sets: a graphic character or
// a control code.
struct VTCode {
    uint16_t code;
    bool control;
};

class CVTParser {
public:
    enum class State : uint8_t { Ground, Escape, ControlSequence, DeviceControl, PrinterController, TransferDetect };

    // Ground state, collector cleared, no device control string or transfer detection under way.
    void Reset();
    State CurrentState() const { return m_state; }
    // Switches UTF-8 mode; a sequence being decoded is dropped when the mode changes.
    void SetUtf8(bool on)
    {
        if (on != m_utf8)
            m_decoder.Reset();
        m_utf8 = on;
    }
    bool Utf8() const { return m_utf8; }

    // One byte, in whatever state.
    template <typename Performer>
    void Advance(Performer& p, uint8_t b);
    // Handles bytes from bytes[i] while the parser stays in the ground state: text runs and
    // control sequences take direct paths, every other byte the path Advance takes. Returns
    // the index of the first byte left to Advance.
    template <typename Performer>
    size_t AdvanceDirect(Performer& p, const uint8_t* bytes, size_t i, size_t length);

    // From the ground state: every byte goes to the printer until the watcher sees the end.
    void EnterPrinterController();
    // The printer controller ends without its end sequence (the user chose another print
    // state): the next byte is read in the ground state.
    void LeavePrinterController();
    // From the ground state: the next bytes are matched against the rest of a ZModem start
    // header ("B00"); any other byte returns to ground. Every byte examined is consumed.
    void DetectTransfer();

private:
    static constexpr uint8_t CAN = 0x18;
    static constexpr uint8_t SUB = 0x1A;
    static constexpr uint8_t ESC = 0x1B;
    static constexpr uint8_t DCS = 0x90;
    static constexpr uint8_t CSI = 0x9B;
    static constexpr uint8_t ST = 0x9C;
    // The controls the parser acts on itself: bit c of the first mask for a C0 control c,
    // bit c - 0x80 of the second for a C1 control.
    static constexpr uint32_t kMovingC0 = 1u << CAN | 1u << SUB | 1u << ESC;
    static constexpr uint32_t kMovingC1 = 1u << (DCS - 0x80) | 1u << (CSI - 0x80) | 1u << (ST - 0x80);
    static constexpr bool MovesParser(uint16_t code)
    {
        if (code < 0x20)
            return (kMovingC0 >> code) & 1;
        return code >= 0x80 && code < 0xA0 && ((kMovingC1 >> (code - 0x80)) & 1);
    }

    // Device control string sub-states.
    enum class Dcs : uint8_t { Header, Data, Escape };

    template <typename Performer> void Ground(Performer& p, uint8_t b);
    template <typename Performer> void GroundUtf8(Performer& p, uint8_t b);
    // In UTF-8 mode, whether ground byte b goes to the decoder.
    bool Decodes(uint8_t b) const { return m_utf8 && (b >= 0x80 || m_decoder.Pending()); }
    // In UTF-8 mode a byte 0x80..0xFF inside an escape or control sequence is text.
    bool TextInSequence(uint8_t b) const { return m_utf8 && b >= 0x80; }
    template <typename Performer> void AbandonSequenceForText(Performer& p, uint8_t b);
    template <typename Performer> void GroundCode(Performer& p, VTCode c);
    template <typename Performer> void Control(Performer& p, uint16_t code);
    template <typename Performer> void MoveOnControl(Performer& p, uint16_t code);
    template <typename Performer> void Escape(Performer& p, uint8_t b);
    template <typename Performer> void EscapeFinal(Performer& p, uint8_t final);
    template <typename Performer> void ControlSequence(Performer& p, uint8_t b);
    template <typename Performer> void ControlSequenceFinal(Performer& p, uint8_t final);
    template <typename Performer>
    size_t ControlSequenceRun(Performer& p, const uint8_t* bytes, size_t i, size_t length);
    template <typename Performer> void DeviceControl(Performer& p, uint8_t b);
    template <typename Performer> void EndDeviceControl(Performer& p);
    template <typename Performer> void PrinterController(Performer& p, uint8_t b);
    template <typename Performer> void TransferDetect(Performer& p, uint8_t b);

    void Enter(State state)
    {
        m_collector.Clear();
        m_state = state;
    }
    void EnterDeviceControl()
    {
        Enter(State::DeviceControl);
        m_dcs = Dcs::Header;
    }

    State m_state = State::Ground;
    Dcs m_dcs = Dcs::Header;
    int m_transferMatched = 0;
    bool m_utf8 = false;
    CUtf8Decoder m_decoder;
    CParamCollector m_collector;
    CPrinterWatcher m_watcher;
};

template <typename Performer>
void CVTParser::Advance(Performer& p, uint8_t b)
{
    switch (m_state) {
    case State::Ground:
        Ground(p, b);
        break;
    case State::Escape:
        Escape(p, b);
        break;
    case State::ControlSequence:
        ControlSequence(p, b);
        break;
    case State::DeviceControl:
        DeviceControl(p, b);
        break;
    case State::PrinterController:
        PrinterController(p, b);
        break;
    case State::TransferDetect:
        TransferDetect(p, b);
        break;
    }
}

template <typename Performer>
size_t CVTParser::AdvanceDirect(Performer& p, const uint8_t* bytes, size_t i, size_t length)
{
    while (i < length && m_state == State::Ground) {
        const uint8_t b = bytes[i];
        if (Decodes(b)) {
            GroundUtf8(p, b);
            ++i;
            continue;
        }
        if (b >= 0x20) {
            const size_t taken = p.PrintRun(bytes + i, length - i);
            if (taken == 0)
                break;
            i += taken;
            continue;
        }
        // A C0 byte that stands for itself, the usual case, takes a straight path; one the
        // performer decodes otherwise (a pending single shift) goes as in Ground.
        const VTCode c = p.Decode(b);
        ++i;
        if (!c.control || c.code != b) {
            GroundCode(p, c);
        } else if (b == ESC && i < length && bytes[i] == '[') {
            // ESC [ : an escape sequence the performer may claim, else a control sequence.
            m_collector.Clear();
            if (p.EscDispatch(m_collector.Intermediates(), '['))
                ++i;
            else
                i = ControlSequenceRun(p, bytes, i + 1, length);
        } else {
            Control(p, b);
        }
    }
    return i;
}

// The ground state's byte b, as the performer's character sets make it.
template <typename Performer>
void CVTParser::Ground(Performer& p, uint8_t b)
{
    if (Decodes(b))
        GroundUtf8(p, b);
    else
        GroundCode(p, p.Decode(b));
}

// A byte for the UTF-8 decoder; a byte that cut a sequence short is taken again after the
// U+FFFD that stands for the sequence.
template <typename Performer>
void CVTParser::GroundUtf8(Performer& p, uint8_t b)
{
    const CUtf8Decoder::Result result = m_decoder.Feed(b);
    if (result == CUtf8Decoder::Result::Pending)
        return;
    p.PrintDecoded(m_decoder.Character());
    if (result == CUtf8Decoder::Result::Retry)
        Ground(p, b);
}

template <typename Performer>
void CVTParser::AbandonSequenceForText(Performer& p, uint8_t b)
{
    m_state = State::Ground;
    Ground(p, b);
}

template <typename Performer>
void CVTParser::GroundCode(Performer& p, VTCode c)
{
    if (c.control)
        Control(p, c.code);
    else
        p.Print(c.code);
}

// Inline for the controls the performer executes; those that move the parser are rare.
template <typename Performer>
inline void CVTParser::Control(Performer& p, uint16_t code)
{
    if (MovesParser(code))
        MoveOnControl(p, code);
    else
        p.Execute(code);
}

template <typename Performer>
void CVTParser::MoveOnControl(Performer& p, uint16_t code)
{
    switch (code) {
    case ESC:
        Enter(State::Escape);
        break;
    case CSI:
        Enter(State::ControlSequence);
        break;
    case DCS:
        EnterDeviceControl();
        break;
    case ST:
    case SUB:
        m_state = State::Ground;
        break;
    case CAN:
        m_state = State::Ground;
        p.Execute(code);
        break;
    }
}

template <typename Performer>
void CVTParser::Escape(Performer& p, uint8_t b)
{
    if (b >= 0x20 && b <= 0x2F)
        m_collector.Collect(b);
    else if (TextInSequence(b))
        AbandonSequenceForText(p, b);
    else if ((b >= 0x30 && b <= 0x7E) || b >= 0xA0)
        EscapeFinal(p, b);
    else
        Control(p, b);
}

template <typename Performer>
void CVTParser::EscapeFinal(Performer& p, uint8_t final)
{
    m_state = State::Ground;
    if (p.EscDispatch(m_collector.Intermediates(), final))
        return;
    if (final == '[')
        Enter(State::ControlSequence);
    else if (final == 'P')
        EnterDeviceControl();
}

template <typename Performer>
void CVTParser::ControlSequence(Performer& p, uint8_t b)
{
    if (b >= 0x20 && b <= 0x3F)
        m_collector.Collect(b);
    else if (b >= 0x40 && b <= 0x7E)
        ControlSequenceFinal(p, b);
    else if (TextInSequence(b))
        AbandonSequenceForText(p, b);
    else if (b >= 0xA0)
        m_state = State::Ground;
    else
        Control(p, b);
}

template <typename Performer>
void CVTParser::ControlSequenceFinal(Performer& p, uint8_t final)
{
    m_state = State::Ground;
    p.CsiDispatch(m_collector.Params(), m_collector.Intermediates(), final);
}

// The parameters and final of a control sequence from bytes[i], into a cleared collector;
// stops in the control-sequence state when the block ends or a control interrupts it.
// Returns the index after what it took.
template <typename Performer>
size_t CVTParser::ControlSequenceRun(Performer& p, const uint8_t* bytes, size_t i, size_t length)
{
    i = m_collector.CollectRun(bytes, i, length);
    if (i < length && bytes[i] >= 0x40 && bytes[i] <= 0x7E) {
        ControlSequenceFinal(p, bytes[i]);
        return i + 1;
    }
    m_state = State::ControlSequence;
    return i;
}

// Header: every byte below 0x40 goes to the collector (control characters as intermediates),
// 0x40..0x7E is the final, anything above abandons the string. Data ends with ST or ESC \;
// an ESC followed by anything else is data, as is every other byte.
template <typename Performer>
void CVTParser::DeviceControl(Performer& p, uint8_t b)
{
    switch (m_dcs) {
    case Dcs::Header:
        if (b < 0x40) {
            m_collector.Collect(b);
        } else if (b <= 0x7E) {
            m_dcs = Dcs::Data;
            p.DcsHook(m_collector.Params(), m_collector.Intermediates(), b);
        } else {
            m_state = State::Ground;
        }
        break;
    case Dcs::Data:
        if (b == ESC)
            m_dcs = Dcs::Escape;
        else if (b == ST && !m_utf8)
            EndDeviceControl(p);
        else
            p.DcsPut(b);
        break;
    case Dcs::Escape:
        if (b == '\\') {
            EndDeviceControl(p);
        } else {
            p.DcsPut(ESC);
            p.DcsPut(b);
            m_dcs = Dcs::Data;
        }
        break;
    }
}

template <typename Performer>
void CVTParser::EndDeviceControl(Performer& p)
{
    m_state = State::Ground;
    p.DcsUnhook();
}

template <typename Performer>
void CVTParser::PrinterController(Performer& p, uint8_t b)
{
    if (!m_watcher.Watch(b, [&p](uint8_t out) { p.PrinterPut(out); })) {
        p.PrinterControllerEnded();
        m_state = State::Ground;
    }
}

template <typename Performer>
void CVTParser::TransferDetect(Performer& p, uint8_t b)
{
    static constexpr char kStart[] = "B00";
    if (b != static_cast<uint8_t>(kStart[m_transferMatched])) {
        m_state = State::Ground;
        return;
    }
    if (++m_transferMatched == 3) {
        m_state = State::Ground;
        p.TransferStart();
    }
}
