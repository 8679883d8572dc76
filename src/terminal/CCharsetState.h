#pragma once
// The graphic sets G0..G3 and which of them are invoked into the left half (GL, bytes
// 0x20..0x7F) and the right half (GR, bytes 0xA0..0xFF) of the code table; maps received
// bytes to screen codes and typed characters back to bytes.

#include <array>
#include <cstdint>
#include <optional>

class CSettings;
struct NationalSet;

class CCharsetState {
public:
    explicit CCharsetState(CSettings& settings);

    // G0 ASCII, G1 DEC Graphic, G2 and G3 DEC Supplement; GL = G0, GR = G2; no single shift.
    void Initialise();

    // G[g] := set (g outside 0..3 is ignored); designating ASCII also sets "NRC" to 0.
    void Designate(int g, int set);
    // G[g] := ASCII and "NRC" := nrc (g outside 0..3 is ignored).
    void DesignateNational(int g, int nrc);

    void InvokeGL(int n);   // n outside 0..3 is ignored
    void InvokeGR(int n);
    // The next byte below 0x80 is mapped through G2 or G3 (other n are ignored).
    void SingleShift(int n);

    // All designations, invocations and the pending single shift (save and restore cursor).
    void CopyFrom(const CCharsetState& other);

    // The screen code of received byte b: a Unicode character, or 0xFF00 + position for a
    // position of the soft set. Consumes a pending single shift when b < 0x80.
    uint16_t Map(uint8_t b);

    // True when the set designated into the G set GR shows is a 128-set, so that bytes
    // 0x7F..0x9F are characters, not controls.
    bool IsGRa128Set() const;

    // True when bytes 0x20..0x7E map to themselves (GL's effective set is ASCII with "NRC" 0,
    // or DEC Technical, and no single shift pending): the interpreter's fast path for text.
    bool IsPrintableIdentity() const { return m_glIdentity && !m_singleShiftPending; }
    // True when bytes 0xA0..0xFF map to themselves (GR shows ISO Latin-1).
    bool IsGRIdentity() const { return m_grIdentity; }
    // The two answers above follow every change made here; settings changed from outside
    // ("NRC", "PrimarySet", "SecondarySet", "ForceASCII") count after this call.
    void RefreshIdentity();
    bool SingleShiftPending() const { return m_singleShiftPending; }

    // The bytes that send typed character w to the host; returns how many were written to
    // `out` (0, 1 or 2).
    int ReverseMap(char16_t w, uint8_t out[2]) const;

    int G(int g) const { return m_g[g]; }
    int GL() const { return m_gl; }
    int GR() const { return m_gr; }

private:
    int EffectiveSet(int set) const;
    int GRSetForTyping() const;
    uint16_t CodeOf(int set, int p, uint8_t b) const;
    uint16_t AsciiCode(int p) const;
    std::optional<uint8_t> PositionOf(int set, char16_t w) const;
    std::optional<uint8_t> AsciiPositionOf(char16_t w) const;
    const NationalSet* ActiveNationalSet() const;

    CSettings& m_settings;
    std::array<int, 4> m_g{};
    int m_gl = 0;
    int m_gr = 0;
    bool m_singleShiftPending = false;
    bool m_glIdentity = true;
    bool m_grIdentity = true;
    int m_singleShift = 0;
};
