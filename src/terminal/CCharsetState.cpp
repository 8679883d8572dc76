#include "terminal/CCharsetState.h"

#include "platform/AnsiCodePage.h"
#include "settings/CSettings.h"
#include "terminal/CharsetTables.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint16_t kSoftCodeBase = 0xFF00;

bool IsGIndex(int n)
{
    return n >= 0 && n <= 3;
}

bool IsTextSet(int set)
{
    const CharsetInfo* info = FindCharset(set);
    return info && info->textSet;
}

} // namespace

CCharsetState::CCharsetState(CSettings& settings)
    : m_settings(settings)
{
    Initialise();
}

void CCharsetState::Initialise()
{
    m_g = {Charset::Ascii, Charset::DecGraphic, Charset::DecSupplement, Charset::DecSupplement};
    m_gl = 0;
    m_gr = 2;
    m_singleShiftPending = false;
    m_singleShift = 2;
    RefreshIdentity();
}

void CCharsetState::Designate(int g, int set)
{
    if (!IsGIndex(g))
        return;
    m_g[g] = set;
    if (set == Charset::Ascii)
        m_settings.SetInt(Setting::NRC, 0);
    RefreshIdentity();
}

void CCharsetState::DesignateNational(int g, int nrc)
{
    if (!IsGIndex(g))
        return;
    m_g[g] = Charset::Ascii;
    m_settings.SetInt(Setting::NRC, nrc);
    RefreshIdentity();
}

void CCharsetState::InvokeGL(int n)
{
    if (IsGIndex(n))
        m_gl = n;
    RefreshIdentity();
}

void CCharsetState::InvokeGR(int n)
{
    if (IsGIndex(n))
        m_gr = n;
    RefreshIdentity();
}

void CCharsetState::SingleShift(int n)
{
    if (n != 2 && n != 3)
        return;
    m_singleShiftPending = true;
    m_singleShift = n;
}

void CCharsetState::CopyFrom(const CCharsetState& other)
{
    m_g = other.m_g;
    m_gl = other.m_gl;
    m_gr = other.m_gr;
    m_singleShiftPending = other.m_singleShiftPending;
    m_singleShift = other.m_singleShift;
    RefreshIdentity();
}

uint16_t CCharsetState::Map(uint8_t b)
{
    // Every set maps C0 controls to themselves; only a pending single shift needs the full path.
    if (b < 0x20 && !m_singleShiftPending)
        return b;
    if (b >= 0x80) {
        const bool forceAscii = m_settings.GetInt(Setting::ForceASCII) != 0;
        const int set = forceAscii ? Charset::Ascii : EffectiveSet(m_g[m_gr]);
        return CodeOf(set, b - 0x80, b);
    }
    int g = m_gl;
    if (m_singleShiftPending) {
        g = m_singleShift;
        m_singleShiftPending = false;
    }
    return CodeOf(EffectiveSet(m_g[g]), b, b);
}

// Looks at the set as designated, before the user's substitution: only a host that
// designated a 128-set itself gets bytes 0x7F..0x9F shown as characters.
bool CCharsetState::IsGRa128Set() const
{
    const CharsetInfo* info = FindCharset(m_g[m_gr]);
    return info && info->size == CharsetSize::Set128;
}

void CCharsetState::RefreshIdentity()
{
    const int glSet = EffectiveSet(m_g[m_gl]);
    m_glIdentity = (glSet == Charset::Ascii && !ActiveNationalSet()) || glSet == Charset::DecTechnical;
    m_grIdentity = m_settings.GetInt(Setting::ForceASCII) == 0 && EffectiveSet(m_g[m_gr]) == Charset::IsoLatin1;
}

int CCharsetState::ReverseMap(char16_t w, uint8_t out[2]) const
{
    const int glSet = EffectiveSet(m_g[m_gl]);
    if (const auto p = PositionOf(IsTextSet(glSet) ? glSet : Charset::Ascii, w)) {
        out[0] = *p;
        return 1;
    }
    if (const auto p = PositionOf(GRSetForTyping(), w)) {
        out[0] = static_cast<uint8_t>(*p + 0x80);
        return 1;
    }
    if (w < 0x20 || (w >= 0x80 && w < 0xA0)) {
        out[0] = static_cast<uint8_t>(w);
        return 1;
    }
    const std::string doubleByte = ToAnsi(w);
    if (doubleByte.size() != 2)
        return 0;
    std::copy(doubleByte.begin(), doubleByte.end(), out);
    return 2;
}

// DEC Supplement and ISO Latin-1 stand for the user's choices of code page; a number no
// set has counts as ASCII.
int CCharsetState::EffectiveSet(int set) const
{
    if (set == Charset::DecSupplement)
        set = m_settings.GetInt(Setting::PrimarySet);
    else if (set == Charset::IsoLatin1)
        set = m_settings.GetInt(Setting::SecondarySet);
    return set == Charset::Soft || FindCharset(set) ? set : Charset::Ascii;
}

// The set typed characters are looked up in for GR: the user-preferred supplemental set
// stands in for a set that is not for text.
int CCharsetState::GRSetForTyping() const
{
    const int set = m_g[m_gr];
    return EffectiveSet(IsTextSet(set) ? set : m_settings.GetInt(Setting::UPSS));
}

// The code of position p of `set`, b being the received byte.
uint16_t CCharsetState::CodeOf(int set, int p, uint8_t b) const
{
    if (set == Charset::Soft)
        return p >= 0x20 && p <= 0x7E ? static_cast<uint16_t>(kSoftCodeBase + p) : static_cast<uint16_t>(p);
    if (set == Charset::IsoLatin1)
        return static_cast<uint16_t>(p + 0x80);
    const CharsetInfo* info = FindCharset(set);
    if (!info->mapping)
        return AsciiCode(p);
    // Below the set's positions the byte stays what it is, so controls remain controls.
    return p < info->FirstPosition() ? b : info->Entry(p);
}

uint16_t CCharsetState::AsciiCode(int p) const
{
    const NationalSet* national = ActiveNationalSet();
    if (!national)
        return static_cast<uint16_t>(p);
    const auto* position = std::find(kNationalPositions.begin(), kNationalPositions.end(), p);
    return position == kNationalPositions.end()
        ? static_cast<uint16_t>(p)
        : national->characters[position - kNationalPositions.begin()];
}

// The position of `set` that shows w; ISO Latin-1 and ASCII are computed, the others searched.
std::optional<uint8_t> CCharsetState::PositionOf(int set, char16_t w) const
{
    if (set == Charset::IsoLatin1)
        return w >= 0xA0 && w <= 0xFF ? std::optional<uint8_t>(w - 0x80) : std::nullopt;
    const CharsetInfo* info = FindCharset(set);
    if (!info || !info->mapping)
        return AsciiPositionOf(w);
    for (int p = info->FirstPosition(); p <= 0x7F; ++p)
        if (info->Entry(p) == w)
            return static_cast<uint8_t>(p);
    return std::nullopt;
}

// With a national set, every character below 0x100 is sent as one byte: the national
// position showing it, or else the character itself.
std::optional<uint8_t> CCharsetState::AsciiPositionOf(char16_t w) const
{
    if (const NationalSet* national = ActiveNationalSet(); national && w < 0x100) {
        const std::u16string_view characters(national->characters, kNationalPositions.size());
        const size_t i = characters.find(w);
        return i == std::u16string_view::npos ? static_cast<uint8_t>(w) : kNationalPositions[i];
    }
    if (w >= 0x20 && w <= 0x7F)
        return static_cast<uint8_t>(w);
    return std::nullopt;
}

// The national set "NRC" selects; none for 0 and for a number no set has.
const NationalSet* CCharsetState::ActiveNationalSet() const
{
    const int nrc = m_settings.GetInt(Setting::NRC);
    return nrc == 0 ? nullptr : FindNationalSet(nrc);
}
