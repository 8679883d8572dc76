#include "terminal/CVT420Terminal.h"

#include "settings/CSettings.h"
#include "terminal/CharsetTables.h"
#include "terminal/Utf8.h"
#include "platform/AnsiCodePage.h"
#include "settings/ControlNames.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

namespace {

constexpr int kLastColumn = CScreenBuffer::kWidth - 1;
// History is capped so that a bad "SaveLines" value cannot exhaust memory.
constexpr int kMaxHistoryLines = 100000;

int ClampHistory(int32_t lines)
{
    return std::clamp<int32_t>(lines, 0, kMaxHistoryLines);
}

int32_t SaturatedSum(int64_t a, int64_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

} // namespace

// The dispatch tables, one row per function with its standard mnemonic. A row names a final,
// the intermediates it accepts and its handler; the rows of one final stand together, are
// tried in order, and the first that accepts the sequence's intermediates is chosen.
struct TerminalTables {
    using T = CVT420Terminal;
    using ControlHandler = void (T::*)();
    using EscapeHandler = void (T::*)(const CIntermediates&, uint8_t final);
    using SequenceHandler = void (T::*)(const CParams&);

    // Which intermediates a row accepts.
    struct Accepts {
        enum class Kind : uint8_t {
            Any,    // not examined
            None,   // no intermediate at all
            Some,   // at least one intermediate
            Has,    // one of `chars` is among the intermediates
        };
        Kind kind;
        const char* chars;

        bool operator()(const CIntermediates& intermediates) const
        {
            switch (kind) {
            case Kind::Any:
                return true;
            case Kind::None:
                return intermediates.Count() == 0;
            case Kind::Some:
                return intermediates.Count() > 0;
            case Kind::Has:
                for (const char* c = chars; *c; ++c)
                    if (intermediates.Has(static_cast<uint8_t>(*c)))
                        return true;
                return false;
            }
            return false;
        }
        // Whether a sequence without intermediates is accepted.
        bool Plain() const { return kind == Kind::Any || kind == Kind::None; }
    };
    static constexpr Accepts Any{Accepts::Kind::Any, nullptr};
    static constexpr Accepts None{Accepts::Kind::None, nullptr};
    static constexpr Accepts Some{Accepts::Kind::Some, nullptr};
    static constexpr Accepts Has(const char* chars) { return {Accepts::Kind::Has, chars}; }

    template <typename Handler>
    struct Row {
        char final;
        Accepts accepts;
        Handler handler;
    };

    // A function without arguments as an escape or control sequence's handler.
    template <void (T::*Action)()> static constexpr EscapeHandler Esc = &T::EscAction<Action>;
    template <void (T::*Action)()> static constexpr SequenceHandler Csi = &T::CsiAction<Action>;

    // For each final byte below 0x80, its rows; and the handler it has when the sequence
    // carries no intermediate, the common case.
    template <typename Handler>
    struct Index {
        std::array<std::span<const Row<Handler>>, 128> rows{};
        std::array<Handler, 128> plain{};

        explicit Index(std::span<const Row<Handler>> table)
        {
            for (size_t first = 0, end = 0; first < table.size(); first = end) {
                const auto final = static_cast<uint8_t>(table[first].final);
                while (end < table.size() && table[end].final == table[first].final)
                    ++end;
                rows[final] = table.subspan(first, end - first);
                for (const Row<Handler>& row : rows[final]) {
                    if (row.accepts.Plain()) {
                        plain[final] = row.handler;
                        break;
                    }
                }
            }
        }

        // Inline for the common case, a sequence without intermediates.
        Handler Choose(uint8_t final, const CIntermediates& intermediates) const
        {
            if (final >= rows.size())
                return nullptr;
            if (intermediates.Count() == 0)
                return plain[final];
            return ChooseRow(rows[final], intermediates);
        }

        static Handler ChooseRow(std::span<const Row<Handler>> candidates, const CIntermediates& intermediates)
        {
            for (const Row<Handler>& row : candidates)
                if (row.accepts(intermediates))
                    return row.handler;
            return nullptr;
        }
    };

    static const Row<EscapeHandler> kEscapeRows[];
    static const Row<SequenceHandler> kControlRows[];
    // Built at start-up from the rows, right after their definitions below.
    static const Index<EscapeHandler> kEscapeIndex;
    static const Index<SequenceHandler> kControlIndex;

    // C0 and C1 controls, indexed by code 0x00..0x9F; those that move the parser (ESC, CSI,
    // DCS, ST, SUB) are the parser's, and it returns to ground before it executes CAN.
    static const std::array<ControlHandler, 0xA0> kControls;
    static std::array<ControlHandler, 0xA0> BuildControls()
    {
        std::array<ControlHandler, 0xA0> c{};
        c[0x05] = &T::Answerback;                           // ENQ
        c[0x07] = &T::Bell;                                 // BEL
        c[0x08] = &T::DoCursorLeftOne;                      // BS
        c[0x09] = &T::HorizontalTab;                        // HT
        c[0x0A] = c[0x0B] = c[0x0C] = &T::LineFeed;         // LF, VT, FF
        c[0x0D] = &T::CarriageReturn;                       // CR
        c[0x0E] = &T::DoShiftOut;                           // SO (LS1)
        c[0x0F] = &T::DoShiftIn;                            // SI (LS0)
        c[0x18] = &T::DoCancel;                             // CAN
        c[0x84] = &T::Index;                                // IND
        c[0x85] = &T::NextLine;                             // NEL
        c[0x88] = &T::DoTabSet;                             // HTS
        c[0x8D] = &T::ReverseIndex;                         // RI
        c[0x8E] = &T::DoSingleShift2;                       // SS2
        c[0x8F] = &T::DoSingleShift3;                       // SS3
        c[0x9A] = &T::DoPrimaryDeviceAttributes;            // DECID
        return c;
    }
};

// ESC, intermediates, final. ESC [ (CSI), ESC P (DCS) and ESC \ (ST) are the parser's. SCS
// designates a set into the G set its first intermediate names ('(' G0, ')' G1, ...).
const TerminalTables::Row<TerminalTables::EscapeHandler> TerminalTables::kEscapeRows[] = {
    {'0', Any, &T::DoDesignateSet},                         // SCS DEC Special Graphics
    {'3', Has("#"), &T::DoLineSize},                        // DECDHL top half
    {'4', Has("#"), &T::DoLineSize},                        // DECDHL bottom half
    {'4', Any, &T::DoDesignateNational},                    // SCS NRCS Dutch
    {'5', Has("#"), &T::DoLineSize},                        // DECSWL
    {'5', Has("%"), &T::DoDesignateSet},                    // SCS DEC Supplemental
    {'5', Any, &T::DoDesignateNational},                    // SCS NRCS Finnish
    {'6', Has("#"), &T::DoLineSize},                        // DECDWL
    {'6', Has("%"), &T::DoDesignateNational},               // SCS NRCS Portuguese
    {'6', Some, &T::DoDesignateNational},                   // SCS NRCS Norwegian/Danish
    {'6', None, Esc<&T::DoCursorLeftOne>},                  // DECBI, as cursor left 1
    {'7', Some, &T::DoDesignateNational},                   // SCS NRCS Swedish
    {'7', None, Esc<&T::DoSaveCursor>},                     // DECSC
    {'8', Some, Esc<&T::DoNothing>},                        // DECALN and others: no effect
    {'8', None, Esc<&T::DoRestoreCursor>},                  // DECRC
    {'9', Some, &T::DoDesignateNational},                   // SCS NRCS French Canadian
    {'9', None, Esc<&T::DoCursorRightOne>},                 // DECFI, as cursor right 1
    {'<', Some, &T::DoDesignateUserPreferred},              // SCS user-preferred supplemental
    {'=', Some, &T::DoDesignateNational},                   // SCS NRCS Swiss
    {'=', None, Esc<&T::DoKeypadApplication>},              // DECKPAM
    {'>', Some, &T::DoDesignateSet},                        // SCS DEC Technical
    {'>', None, Esc<&T::DoKeypadNumeric>},                  // DECKPNM
    {'A', Has("-./"), &T::DoDesignateSet},                  // SCS ISO Latin-1 supplemental
    {'A', Any, &T::DoDesignateNational},                    // SCS NRCS United Kingdom
    {'B', Any, &T::DoDesignateSet},                         // SCS ASCII
    {'D', Any, Esc<&T::Index>},                             // IND
    {'E', Any, Esc<&T::NextLine>},                          // NEL
    {'H', Any, Esc<&T::DoTabSet>},                          // HTS
    {'K', Any, &T::DoDesignateNational},                    // SCS NRCS German
    {'M', Has(" "), Esc<&T::DoNothing>},                    // ACS (ESC SP M): no effect
    {'M', Any, Esc<&T::ReverseIndex>},                      // RI
    {'N', Has(" "), Esc<&T::DoNothing>},                    // ACS (ESC SP N): no effect
    {'N', Any, Esc<&T::DoSingleShift2>},                    // SS2
    {'O', Any, Esc<&T::DoSingleShift3>},                    // SS3
    {'R', Any, &T::DoDesignateNational},                    // SCS NRCS French
    {'Y', Any, &T::DoDesignateNational},                    // SCS NRCS Italian
    {'Z', Some, &T::DoDesignateNational},                   // SCS NRCS Spanish
    {'Z', None, Esc<&T::DoPrimaryDeviceAttributes>},        // DECID
    {'`', Any, &T::DoDesignateNational},                    // SCS NRCS Norwegian/Danish
    {'n', Any, Esc<&T::DoG2IntoGL>},                        // LS2
    {'o', None, Esc<&T::DoG3IntoGL>},                       // LS3
    {'|', Any, Esc<&T::DoG3IntoGR>},                        // LS3R
    {'}', Any, Esc<&T::DoG2IntoGR>},                        // LS2R
    {'~', Any, Esc<&T::DoG1IntoGR>},                        // LS1R
};

// CSI, parameters and intermediates (private markers included), final.
const TerminalTables::Row<TerminalTables::SequenceHandler> TerminalTables::kControlRows[] = {
    {'@', Any, &T::DoInsertCharacters},                     // ICH
    {'A', Any, &T::DoCursorUp},                             // CUU
    {'B', Any, &T::DoCursorDown},                           // CUD
    {'C', Any, &T::DoCursorRight},                          // CUF
    {'D', Any, &T::DoCursorLeft},                           // CUB
    {'H', Any, &T::DoCursorPosition},                       // CUP
    {'J', Has("?"), &T::DoSelectiveEraseInDisplay},         // DECSED
    {'J', Any, &T::DoEraseInDisplay},                       // ED
    {'K', Has("?"), &T::DoSelectiveEraseInLine},            // DECSEL
    {'K', Any, &T::DoEraseInLine},                          // EL
    {'L', Any, &T::DoInsertLines},                          // IL
    {'M', Any, &T::DoDeleteLines},                          // DL
    {'P', Has(" "), &T::DoPagePositionAbsolute},            // PPA
    {'P', Any, &T::DoDeleteCharacters},                     // DCH
    {'Q', Has(" "), &T::DoPagePositionForward},             // PPR
    {'R', Has(" "), &T::DoPagePositionBackward},            // PPB
    {'U', Any, &T::DoNextPage},                             // NP
    {'V', Any, &T::DoPrecedingPage},                        // PP
    {'X', Any, &T::DoEraseCharacters},                      // ECH
    {'c', Has(">"), Csi<&T::DoSecondaryDeviceAttributes>},  // DA2
    {'c', Has("="), Csi<&T::DoTerminalUnitReport>},         // DA3 (DECRPTUI)
    {'c', Any, Csi<&T::DoPrimaryDeviceAttributes>},         // DA1
    {'f', Any, &T::DoCursorPosition},                       // HVP
    {'g', Any, &T::DoTabClear},                             // TBC
    {'h', Has("?"), &T::DoSetPrivateModes},                 // DECSET
    {'h', None, &T::DoSetAnsiModes},                        // SM
    {'i', Has("?"), &T::DoPrivateMediaCopy},                // MC (DEC private)
    {'i', None, &T::DoMediaCopy},                           // MC
    {'l', Has("?"), &T::DoResetPrivateModes},               // DECRST
    {'l', None, &T::DoResetAnsiModes},                      // RM
    {'m', Any, &T::DoSelectGraphicRendition},               // SGR
    {'n', None, &T::DoDeviceStatusReport},                  // DSR (CSI ? n, DECDSR: no reply)
    {'p', Has("!"), Csi<&T::DoSoftReset>},                  // DECSTR
    {'q', Has("\""), &T::DoSelectCharacterProtection},      // DECSCA
    {'q', Has("*"), Csi<&T::DoSoftReset>},                  // CSI * q: soft reset as DECSTR
    {'r', Has("$"), &T::DoChangeAttributesInRectangle},     // DECCARA
    {'r', None, &T::DoSetTopBottomMargins},                 // DECSTBM
    {'s', Any, &T::DoSetLeftRightMargins},                  // DECSLRM
    {'t', Has("$"), &T::DoReverseAttributesInRectangle},    // DECRARA
    {'t', None, &T::DoSetLinesPerPage},                     // DECSLPP
    {'v', Has("$"), &T::DoCopyRectangle},                   // DECCRA
    {'x', Has("$"), &T::DoFillRectangle},                   // DECFRA
    {'x', Has("*"), &T::DoSelectAttributeChangeExtent},     // DECSACE
    {'z', Has("$"), &T::DoEraseRectangle},                  // DECERA
    {'{', Has("$"), &T::DoSelectiveEraseRectangle},         // DECSERA
    {'|', Has("$"), &T::DoSetColumnsPerPage},               // DECSCPP
    {'}', Has("$"), &T::DoSelectActiveStatusDisplay},       // DECSASD
    {'}', Has("'"), &T::DoInsertColumns},                   // DECIC
    {'~', Has("'"), &T::DoDeleteColumns},                   // DECDC
    {'~', Has("$"), &T::DoSelectStatusDisplayType},         // DECSSDT
};

const TerminalTables::Index<TerminalTables::EscapeHandler> TerminalTables::kEscapeIndex{kEscapeRows};
const TerminalTables::Index<TerminalTables::SequenceHandler> TerminalTables::kControlIndex{kControlRows};
const std::array<TerminalTables::ControlHandler, 0xA0> TerminalTables::kControls = BuildControls();

CVT420Terminal::CVT420Terminal(CSettings& settings, ITerminalHost& host)
    : m_settings(settings), m_host(host), m_charsets(settings), m_savedCharsets(settings)
{
    Reset(false);
}

int32_t CVT420Terminal::GetSetting(int number) const
{
    return m_settings.GetInt(number);
}

void CVT420Terminal::SetSetting(int number, int32_t value)
{
    m_settings.SetInt(number, value);
}

// ---------------------------------------------------------------------------------------
// Receiving

// Text runs, C0 controls and control sequences in the ground state take direct paths; every
// other byte goes through PutByte. Both paths act exactly alike.
void CVT420Terminal::Receive(const uint8_t* bytes, size_t length)
{
    {
        std::lock_guard lock(m_tapMutex);
        for (IReceiveTap* tap : m_taps)
            tap->Received(bytes, length);
    }
    m_captureForm = m_capture ? m_capture->CaptureForm() : ICaptureSink::Form::Off;
    // Capturing needs every character one at a time; otherwise text runs go straight in.
    const bool direct = m_captureForm == ICaptureSink::Form::Off && GetSetting(Setting::Interpret) != 0;
    m_charsets.RefreshIdentity();
    m_parser.SetUtf8(Utf8());
    size_t i = 0;
    while (i < length) {
        if (direct)
            i = m_parser.AdvanceDirect(*this, bytes, i, length);
        if (i < length)
            PutByte(bytes[i++]);
    }
    if (m_captureForm != ICaptureSink::Form::Off)
        m_capture->CaptureBlockEnd();
    NotifyViews();
}

void CVT420Terminal::AddReceiveTap(IReceiveTap& tap)
{
    std::lock_guard lock(m_tapMutex);
    m_taps.push_back(&tap);
}

void CVT420Terminal::RemoveReceiveTap(IReceiveTap& tap)
{
    std::lock_guard lock(m_tapMutex);
    std::erase(m_taps, &tap);
}

void CVT420Terminal::NotifyViews()
{
    int first = -1;
    int last = -1;
    m_screen.CollectChangedRows(first, last);
    if (m_screen.TakeHistoryChanged())
        m_host.HistoryChanged();
    else if (first >= 0)
        m_host.RepaintRows(first, last);
    m_host.UpdateCursor();
}

void CVT420Terminal::PutByte(uint8_t b)
{
    if (m_captureForm == ICaptureSink::Form::Debug)
        m_capture->CaptureByte(b);
    if (GetSetting(Setting::Interpret) == 0) {
        PutUninterpreted(b);
        return;
    }
    m_parser.Advance(*this, b);
}

// Writes the longest run of text at the start of `bytes` straight into the screen, as a
// sequence of single graphic characters would: printable ASCII while GL maps it to itself,
// and GR bytes while GR does. Past the right margin, each pass of the loop wraps when a
// character waits at the margin and writes up to the margin. Returns 0 when the run is empty
// or when the current modes need the byte-by-byte path.
size_t CVT420Terminal::PrintRun(const uint8_t* bytes, size_t length)
{
    if (m_insertMode || !m_charsets.IsPrintableIdentity())
        return 0;
    // In UTF-8 mode bytes above 0x7F belong to the decoder, and the text may split wide characters.
    const bool utf8 = m_parser.Utf8();
    const TextBytes accepted = m_charsets.IsGRIdentity() && !utf8 ? TextBytes::AsciiAndGR : TextBytes::Ascii;
    // The common case: the run ends before the right margin.
    size_t done = 0;
    if (!m_wrapPending && m_column < m_right) {
        const int room = static_cast<int>(std::min<size_t>(length, m_right - m_column));
        const int n = m_screen.PutTextRun(m_row, m_column, bytes, room, m_attr, accepted);
        if (n > 0 && utf8)
            MendWideCharacters(m_row, m_column, m_column + n - 1);
        m_column += n;
        if (n < room || static_cast<size_t>(n) == length)
            return n;
        done = n;
    }
    const bool autoWrap = AutoWrap();
    while (done < length && IsTextByte(bytes[done], accepted)) {
        if (m_wrapPending && autoWrap) {
            Index();
            CarriageReturn();
        }
        if (m_column >= m_right) {
            // Every character lands on this cell; without wrapping only the run's last one stays.
            if (!autoWrap)
                done += TextRunLength(bytes + done, length - done, accepted) - 1;
            m_screen.PutCell(m_row, m_column, bytes[done++], m_attr);
            if (utf8)
                MendWideCharacters(m_row, m_column, m_column);
            m_wrapPending = true;
            continue;
        }
        const int room = static_cast<int>(std::min<size_t>(length - done, m_right - m_column + 1));
        const int n = m_screen.PutTextRun(m_row, m_column, bytes + done, room, m_attr, accepted);
        if (utf8)
            MendWideCharacters(m_row, m_column, m_column + n - 1);
        done += static_cast<size_t>(n);
        m_wrapPending = m_column + n - 1 == m_right;
        m_column = std::min(m_column + n, m_right);
        if (n < room)
            break;
    }
    return done;
}

// Codes below 0x20 are controls, and 0x7F..0x9F unless GR holds a 128-set. Every set maps
// C0 bytes to themselves; only a pending single shift needs the mapping.
VTCode CVT420Terminal::Decode(uint8_t b)
{
    if (b < 0x20 && !m_charsets.SingleShiftPending())
        return {b, true};
    const uint16_t c = m_charsets.Map(b);
    return {c, c < 0x20 || (c >= 0x7F && c < 0xA0 && !m_charsets.IsGRa128Set())};
}

// Interpretation off: printable bytes as themselves, every other byte as its name in angle
// brackets drawn with foreground and background exchanged.
void CVT420Terminal::PutUninterpreted(uint8_t b)
{
    const std::string_view name = ControlName(b);
    if (name.empty()) {
        WriteCharacter(b);
        return;
    }
    const uint16_t saved = m_attr;
    m_attr = static_cast<uint16_t>((m_attr & 0x00FF) | ((m_attr & ATTR_FG_MASK) << 4) | ((m_attr & ATTR_BG_MASK) >> 4));
    WriteCharacter('<');
    for (const char ch : name)
        WriteCharacter(static_cast<uint8_t>(ch));
    WriteCharacter('>');
    m_attr = saved;
}

void CVT420Terminal::Execute(uint16_t c)
{
    if (c >= 0xA0)
        return;
    if (const TerminalTables::ControlHandler handler = TerminalTables::kControls[c])
        (this->*handler)();
}

void CVT420Terminal::DoShiftOut()
{
    m_charsets.InvokeGL(1);
}

void CVT420Terminal::DoShiftIn()
{
    m_charsets.InvokeGL(0);
}

// CAN: the parser is back in the ground state; with "AutoRecv" it looks for a ZModem start.
void CVT420Terminal::DoCancel()
{
    if (GetSetting(Setting::AutoRecv) == 1)
        m_parser.DetectTransfer();
}

// First, a sequence that designates the loaded soft set does that and nothing else. Small
// enough to inline: every ESC [ comes through here.
bool CVT420Terminal::EscDispatch(const CIntermediates& intermediates, uint8_t final)
{
    if (m_softFont.Matches(final, intermediates.Data(), intermediates.Count())) {
        DesignateSoftSet(intermediates);
        return true;
    }
    const TerminalTables::EscapeHandler handler = TerminalTables::kEscapeIndex.Choose(final, intermediates);
    if (handler)
        (this->*handler)(intermediates, final);
    return handler != nullptr;
}

void CVT420Terminal::DesignateSoftSet(const CIntermediates& intermediates)
{
    if (const int g = ChosenGSet(intermediates); g >= 0)
        m_charsets.Designate(g, -1);
}

void CVT420Terminal::CsiDispatch(const CParams& params, const CIntermediates& intermediates, uint8_t final)
{
    if (const TerminalTables::SequenceHandler handler = TerminalTables::kControlIndex.Choose(final, intermediates))
        (this->*handler)(params);
}

void CVT420Terminal::SetPrintState(int state)
{
    if (state == m_printState)
        return;
    if (m_printState == PRINT_AUTO) {
        MediaCopy(-4);
    } else if (m_printState == PRINT_CONTROLLER) {
        m_parser.LeavePrinterController();
        PrinterControllerEnded();
    }
    if (state == PRINT_AUTO)
        MediaCopy(-5);
    else if (state == PRINT_CONTROLLER)
        MediaCopy(5);
}

void CVT420Terminal::PrinterControllerEnded()
{
    m_printState = PRINT_IDLE;
    m_host.SetPrinterController(false);
}

void CVT420Terminal::Bell()
{
    if (GetSetting(Setting::WarningBell) == 1)
        m_host.WarningBell();
}

// ---------------------------------------------------------------------------------------
// Reset and settings

// Takes the geometry from the settings, replacing values the terminal cannot show (from a
// session file or a script) by the nearest sound ones, and writes the result back.
void CVT420Terminal::ValidateGeometry()
{
    const int32_t lines = GetSetting(Setting::Lines);
    m_lines = PagesForLines(lines) ? lines : 24;
    const int32_t pages = GetSetting(Setting::Pages);
    m_pages = pages >= 1 && pages <= PagesForLines(m_lines) ? pages : PagesForLines(m_lines);
    m_columns = GetSetting(Setting::Columns) == 132 ? 132 : 80;
    SetSetting(Setting::Lines, m_lines);
    SetSetting(Setting::Pages, m_pages);
    SetSetting(Setting::Columns, m_columns);
}

// Keeps the cursor, the saved positions and the page inside a (possibly smaller) geometry.
void CVT420Terminal::BringCursorInside()
{
    if (m_screen.CurrentPage() >= m_pages)
        m_screen.SwitchPage(0);
    m_row = m_onStatusLine ? m_lines : std::min(m_row, m_lines - 1);
    m_column = std::min(m_column, m_columns - 1);
    m_mainRow = std::min(m_mainRow, m_lines - 1);
    m_mainColumn = std::min(m_mainColumn, m_columns - 1);
    m_statusColumn = std::min(m_statusColumn, m_columns - 1);
    m_saved.row = std::min(m_saved.row, m_lines - 1);
    m_saved.column = std::min(m_saved.column, m_columns - 1);
}

void CVT420Terminal::Reset(bool runLoginScript)
{
    const int page = m_screen.CurrentPage();
    ValidateGeometry();
    if (!m_screen.Allocate(CScreenBuffer::kPageRows, ClampHistory(GetSetting(Setting::SaveLines)), CScreenBuffer::kWidth))
        m_screen.Allocate(CScreenBuffer::kPageRows, 0, CScreenBuffer::kWidth);
    m_screen.SetGeometry(m_pages, m_lines);
    m_screen.SwitchPage(page < m_pages ? page : 0);
    m_charsets.Initialise();
    m_savedCharsets.Initialise();

    m_parser.Reset();
    m_parser.SetUtf8(Utf8());
    m_dcsKind = DeviceString::Ignored;
    m_dcsData.clear();
    m_dcsOverflow = false;
    m_wrapPending = false;
    m_attr = ATTR_DEFAULT;
    m_insertMode = false;
    m_printState = PRINT_IDLE;
    m_saved = SavedCursor{};
    m_rectangleExtent = true;
    ResetMargins();
    m_absolute = true;
    m_onStatusLine = false;
    m_statusColumn = m_mainRow = m_mainColumn = 0;
    BringCursorInside();

    m_host.SettingsChanged(CHANGE_KEYPAD);
    if (runLoginScript && GetSetting(Setting::LoginScript) == 1)
        m_host.StartScript(m_settings.GetString(Setting::Script), false, false);
}

void CVT420Terminal::ApplySettingsChanges(uint32_t changeFlags)
{
    if (changeFlags & CHANGE_HISTORY)
        m_screen.ResizeHistory(ClampHistory(GetSetting(Setting::SaveLines)));
    if (changeFlags & CHANGE_GEOMETRY) {
        ValidateGeometry();
        m_screen.SetGeometry(m_pages, m_lines);
        BringCursorInside();
        m_screen.ClearPages();
        ResetMargins();
    }
    m_parser.SetUtf8(Utf8());
    m_host.SettingsChanged(changeFlags);
}

// ---------------------------------------------------------------------------------------
// Graphic characters and cursor movement

void CVT420Terminal::WriteCharacter(uint16_t c)
{
    if (m_wrapPending && AutoWrap()) {
        Index();
        CarriageReturn();
    }
    if (m_captureForm == ICaptureSink::Form::Text && !m_onStatusLine)
        m_capture->CaptureCharacter(c);
    if (m_insertMode)   // the side margins do not count here
        ShiftRect({m_row, m_column, m_row, m_columns - 1}, 0, 1);
    uint16_t attr = m_attr;
    if (c >= 0x2500 && c <= 0x257F && GetSetting(Setting::LineDraw) == 1) {
        attr |= ATTR_LINEDRAW;
    } else if (c >= 0xFF00) {
        attr |= ATTR_SOFTFONT;
        c -= 0xFF00;
    }
    m_screen.PutCell(m_row, m_column, c, attr);
    if (m_parser.Utf8())
        MendWideCharacters(m_row, m_column, m_column);
    AdvanceAfterWrite();
}

// A character decoded from UTF-8. U+0080..U+009F are C1 controls, which UTF-8 mode knows only
// in their 7-bit form: no effect. A zero-width character (a combining mark) is dropped, since
// a cell holds one character; a character beyond the basic plane shows as U+FFFD in as many
// cells as the host counts for it.
void CVT420Terminal::PrintDecoded(char32_t c)
{
    if (c >= 0x80 && c < 0xA0)
        return;
    const int width = CharacterWidth(c);
    if (width == 0)
        return;
    if (c > 0xFFFD)
        c = kReplacementCharacter;
    WriteUnicode(static_cast<uint16_t>(c), width);
}

// As WriteCharacter, for a character of one or two cells; a wide character's right cell holds
// kWideRightHalf. Box-drawing characters get the line-drawing bit as in WriteCharacter; no
// code stands for the soft set.
void CVT420Terminal::WriteUnicode(uint16_t c, int width)
{
    if (m_wrapPending && AutoWrap()) {
        Index();
        CarriageReturn();
    }
    if (width == 2)
        width = PlaceWideCharacter();
    if (m_captureForm == ICaptureSink::Form::Text && !m_onStatusLine)
        m_capture->CaptureCharacter(c);
    if (m_insertMode)
        ShiftRect({m_row, m_column, m_row, m_columns - 1}, 0, width);
    const bool lineDrawing = c >= 0x2500 && c <= 0x257F && GetSetting(Setting::LineDraw) == 1;
    const uint16_t attr = lineDrawing ? static_cast<uint16_t>(m_attr | ATTR_LINEDRAW) : m_attr;
    m_screen.PutCell(m_row, m_column, c, attr);
    if (width == 2)
        m_screen.PutCell(m_row, m_column + 1, CScreenBuffer::kWideRightHalf, attr);
    MendWideCharacters(m_row, m_column, m_column + width - 1);
    m_column += width - 1;
    AdvanceAfterWrite();
}

// A wide character needs two cells before the margin: at the last column it goes to the next
// line when "AutoWrap" is 1, else one column back. Returns the cells it gets: 1 on a line
// only one cell wide.
int CVT420Terminal::PlaceWideCharacter()
{
    if (m_column >= LastColumnForCursor()) {
        if (AutoWrap()) {
            Index();
            CarriageReturn();
        } else if (m_column > m_left) {
            --m_column;
        }
    }
    return m_column < LastColumnForCursor() ? 2 : 1;
}

// After cells first..last of a row were written in UTF-8 mode: a wide character whose right
// half was overwritten, and a right half whose character was, become blanks.
void CVT420Terminal::MendWideCharacters(int row, int first, int last)
{
    const CScreenBuffer::Row cells = m_screen.ScreenRow(row);
    if (first > 0 && CharacterWidth(cells.chars[first - 1]) == 2)
        m_screen.PutCell(row, first - 1, CScreenBuffer::kBlankChar, cells.attrs[first - 1]);
    if (last + 1 < CScreenBuffer::kWidth && cells.chars[last + 1] == CScreenBuffer::kWideRightHalf)
        m_screen.PutCell(row, last + 1, CScreenBuffer::kBlankChar, cells.attrs[last + 1]);
}

bool CVT420Terminal::Utf8() const
{
    return GetSetting(Setting::PrimarySet) == Charset::Utf8;
}

std::string CVT420Terminal::HostText(std::string_view text) const
{
    if (!Utf8() || IsUtf8(text))
        return std::string(text);
    return Utf16ToUtf8(FromAnsi(text));
}

void CVT420Terminal::AdvanceAfterWrite()
{
    if (m_column < m_right) {
        ++m_column;
        m_wrapPending = false;
    } else {
        m_wrapPending = true;
    }
}

// Every positioning goes through here; on the status line only the column changes.
void CVT420Terminal::SetCursor(int row, int column)
{
    if (!m_onStatusLine)
        m_row = row;
    m_column = column;
    m_wrapPending = false;
}

void CVT420Terminal::CursorUp(int n)
{
    const int limit = m_row >= m_top ? m_top : 0;
    SetCursor(std::max(SaturatedSum(m_row, -int64_t{n}), limit), m_column);
}

void CVT420Terminal::CursorDown(int n)
{
    const int limit = m_row <= m_bottom ? m_bottom : m_lines - 1;
    SetCursor(std::min(SaturatedSum(m_row, n), limit), m_column);
}

void CVT420Terminal::CursorRight(int n)
{
    const int limit = m_column <= m_right ? m_right : m_columns - 1;
    SetCursor(m_row, std::min(SaturatedSum(m_column, n), limit));
}

void CVT420Terminal::CursorLeft(int n)
{
    const int limit = m_column >= m_left ? m_left : 0;
    SetCursor(m_row, std::max(SaturatedSum(m_column, -int64_t{n}), limit));
}

void CVT420Terminal::CursorPosition(int row, int column)
{
    row = std::max(row, 1);
    column = std::max(column, 1);
    if (m_absolute)
        SetCursor(std::min(row, m_lines) - 1, std::min(column, m_columns) - 1);
    else
        SetCursor(std::min(SaturatedSum(row, m_top), m_bottom + 1) - 1,
                  std::min(SaturatedSum(column, m_left), m_right + 1) - 1);
}

void CVT420Terminal::Home()
{
    SetCursor(m_absolute ? 0 : m_top, m_absolute ? 0 : m_left);
}

void CVT420Terminal::CarriageReturn()
{
    SetCursor(m_row, m_left);
}

void CVT420Terminal::Index()
{
    if (m_onStatusLine) {
        m_wrapPending = false;
        return;
    }
    if (m_row <= m_bottom && m_row + 1 > m_bottom)
        ScrollUp(1);
    else
        m_row = std::min(m_row + 1, m_row <= m_bottom ? m_bottom : m_lines - 1);
    m_wrapPending = false;
}

void CVT420Terminal::ReverseIndex()
{
    if (m_onStatusLine) {
        m_wrapPending = false;
        return;
    }
    if (m_row >= m_top && m_row - 1 < m_top)
        ScrollDown(1);
    else
        m_row = std::max(m_row - 1, m_row >= m_top ? m_top : 0);
    m_wrapPending = false;
}

void CVT420Terminal::LineFeed()
{
    if (m_printState == PRINT_AUTO)
        m_host.PrintCursorLine(m_row);
    Index();
    if (GetSetting(Setting::NewLine) == 1)
        CarriageReturn();
    if (m_captureForm != ICaptureSink::Form::Off)
        m_capture->CaptureNewLine();
}

void CVT420Terminal::NextLine()
{
    Index();
    CarriageReturn();
}

// The last column that moving whole rows between the side margins must touch. Cells right of
// the screen width are always blank, so with the margins on the whole width a move may take
// whole rows, which the buffer does as one block copy.
int CVT420Terminal::RowSpanRight() const
{
    return m_left == 0 && m_right == m_columns - 1 ? kLastColumn : m_right;
}

// The scrolling region between the side margins.
CVT420Terminal::Rect CVT420Terminal::ScrollRegion() const
{
    return {m_top, m_left, m_bottom, RowSpanRight()};
}

// Rows scrolled off a full-width region are overwritten or blanked whole by the shift, so
// they give history their storage instead of a copy.
void CVT420Terminal::ScrollUp(int n)
{
    const Rect region = ScrollRegion();
    if (GetSetting(Setting::History) == 1) {
        const bool fullWidth = region.left == 0 && region.right == kLastColumn;
        for (int i = 0; i < n; ++i) {
            if (fullWidth && m_top + i <= m_bottom)
                m_screen.MoveToHistory(m_top + i);
            else
                m_screen.PushToHistory(m_top + i);
        }
    }
    ShiftRect(region, -n, 0);
}

void CVT420Terminal::ScrollDown(int n)
{
    ShiftRect(ScrollRegion(), n, 0);
}

void CVT420Terminal::HorizontalTab()
{
    if (m_column == kLastColumn)
        return;
    int target = m_settings.NextTabStop(m_column);
    if (target < 0)
        target = kLastColumn;
    SetCursor(m_row, std::min(target, m_right));
}

void CVT420Terminal::DoTabSet()
{
    m_settings.SetTabStop(m_column);
}

void CVT420Terminal::DoTabClear(const CParams& params)
{
    const int32_t mode = params.Param(0, 0);
    if (mode == 0)
        m_settings.ClearTabStop(m_column);
    else if (mode == 3)
        m_settings.ClearAllTabStops();
}

// Zero-based margins; a value below 0 keeps the current margin, an inverted pair is not applied.
void CVT420Terminal::SetMargins(int top, int bottom, int left, int right)
{
    const int t = top < 0 ? m_top : top;
    const int b = bottom < 0 ? m_bottom : std::min(bottom, m_lines - 1);
    if (b >= t) {
        m_top = t;
        m_bottom = b;
    }
    const int l = left < 0 ? m_left : left;
    const int r = right < 0 ? m_right : std::min(right, m_columns - 1);
    if (r >= l) {
        m_left = l;
        m_right = r;
    }
    Home();
}

void CVT420Terminal::ResetMargins()
{
    m_top = 0;
    m_bottom = m_lines - 1;
    m_left = 0;
    m_right = m_columns - 1;
}

void CVT420Terminal::DoSetTopBottomMargins(const CParams& params)
{
    int32_t top = params.Param(0, 1);
    int32_t bottom = params.Param(1, m_lines);
    if (top == 0 && bottom == 0) {
        top = 1;
        bottom = m_lines;
    }
    SetMargins(top - 1, bottom - 1, 0, m_columns - 1);
}

void CVT420Terminal::DoSetLeftRightMargins(const CParams& params)
{
    SetMargins(m_top, m_bottom, params.Param(0, 1) - 1, params.Param(1, m_columns) - 1);
}

void CVT420Terminal::SetOriginMode(bool on)
{
    m_absolute = !on;
    Home();
}

// ---------------------------------------------------------------------------------------
// Erasing, inserting, deleting

void CVT420Terminal::EraseWholeRows(int first, int last)
{
    if (last >= first)
        m_screen.Erase(first, last - first + 1, -1, -1);
}

void CVT420Terminal::EraseStatusLine(int left, int right)
{
    m_screen.Erase(m_lines, 1, left, right);
}

void CVT420Terminal::ErasePage()
{
    if (GetSetting(Setting::SaveAll) == 1)
        m_screen.PushScreenToHistory(m_columns);
    EraseWholeRows(0, m_lines - 1);
}

void CVT420Terminal::DoEraseInDisplay(const CParams& params)
{
    const int32_t mode = std::max(params.Param(0, 0), 0);
    if (m_onStatusLine) {
        // On the status line the display is that one line.
        EraseStatusLine(mode == 0 ? m_column : 0, mode == 1 ? m_column : kLastColumn);
        return;
    }
    if (mode == 0) {
        if (m_row == 0 && m_column == 0 && GetSetting(Setting::SaveAll) == 1)
            m_screen.PushScreenToHistory(m_columns);
        if (m_column > 0) {
            m_screen.Erase(m_row, 1, m_column, m_columns - 1);
            EraseWholeRows(m_row + 1, m_lines - 1);
        } else {
            EraseWholeRows(m_row, m_lines - 1);
        }
    } else if (mode == 1) {
        if (m_column != m_columns - 1) {
            m_screen.Erase(m_row, 1, 0, m_column);
            EraseWholeRows(0, m_row - 1);
        } else {
            EraseWholeRows(0, m_row);
        }
    } else {
        ErasePage();
    }
}

void CVT420Terminal::DoEraseInLine(const CParams& params)
{
    const int32_t mode = params.Param(0, 0);
    const int left = mode == 0 ? m_column : 0;
    const int right = mode == 1 ? m_column : m_columns - 1;
    m_screen.Erase(m_row, 1, left, right);
}

void CVT420Terminal::DoEraseCharacters(const CParams& params)
{
    const int last = std::min(SaturatedSum(m_column, int64_t{CountParam(params)} - 1), m_columns - 1);
    if (last >= m_column)
        m_screen.Erase(m_row, 1, m_column, last);
}

// Moves the contents of r by `down` rows or `right` columns (one of them 0; negative moves up
// or left) inside r: what leaves r is lost, what is uncovered becomes blank, and a move by r's
// height or width or more blanks the whole of r. Inserting, deleting and scrolling all come
// down to this.
void CVT420Terminal::ShiftRect(Rect r, int down, int right)
{
    if (r.Empty())
        return;
    const int rows = r.bottom - r.top + 1;
    const int keptRows = rows - std::abs(down);
    const int keptColumns = r.right - r.left + 1 - std::abs(right);
    if (keptRows <= 0 || keptColumns <= 0)
        m_screen.Erase(r.top, rows, r.left, r.right);
    else if (down != 0)
        m_screen.MoveRows(r.top + std::max(down, 0), r.top + std::max(-down, 0), keptRows, r.left, r.right, true);
    else if (right != 0)
        m_screen.MoveCells(r.top, rows, r.left + std::max(-right, 0), r.right - std::max(right, 0),
                           r.left + std::max(right, 0), true);
}

// The cursor row from the cursor to the right margin.
CVT420Terminal::Rect CVT420Terminal::RowFromCursor() const
{
    return {m_row, m_column, m_row, m_right};
}

// The rows from the cursor row to the bottom margin, between the side margins.
CVT420Terminal::Rect CVT420Terminal::RowsFromCursor() const
{
    return {m_row, m_left, m_bottom, RowSpanRight()};
}

// The scrolling region's rows from the cursor column to the right margin.
CVT420Terminal::Rect CVT420Terminal::ColumnsFromCursor() const
{
    return {m_top, m_column, m_bottom, m_right};
}

void CVT420Terminal::DoInsertCharacters(const CParams& params)
{
    ShiftRect(RowFromCursor(), 0, CountParam(params));
}

void CVT420Terminal::DoDeleteCharacters(const CParams& params)
{
    ShiftRect(RowFromCursor(), 0, -CountParam(params));
}

void CVT420Terminal::DoInsertLines(const CParams& params)
{
    ShiftRect(RowsFromCursor(), CountParam(params), 0);
}

void CVT420Terminal::DoDeleteLines(const CParams& params)
{
    ShiftRect(RowsFromCursor(), -CountParam(params), 0);
}

void CVT420Terminal::DoInsertColumns(const CParams& params)
{
    if (!m_onStatusLine)
        ShiftRect(ColumnsFromCursor(), 0, CountParam(params));
}

void CVT420Terminal::DoDeleteColumns(const CParams& params)
{
    if (!m_onStatusLine)
        ShiftRect(ColumnsFromCursor(), 0, -CountParam(params));
}

// ESC # 3, ESC # 4, ESC # 5, ESC # 6.
void CVT420Terminal::DoLineSize(const CIntermediates&, uint8_t final)
{
    static constexpr uint16_t kLineAttribute[] = {LINE_DOUBLE_TOP, LINE_DOUBLE_BOTTOM, LINE_SINGLE, LINE_DOUBLE_WIDTH};
    m_screen.SetLineAttribute(m_row, kLineAttribute[final - '3']);
}

// ---------------------------------------------------------------------------------------
// Character-set designation

// The G set named by the first designating intermediate: ( G0, ) G1, * G2, + G3, - G1, . G2, / G3.
int CVT420Terminal::ChosenGSet(const CIntermediates& intermediates)
{
    static constexpr std::pair<uint8_t, int> kDesignators[] = {
        {'(', 0}, {')', 1}, {'*', 2}, {'+', 3}, {'-', 1}, {'.', 2}, {'/', 3}};
    for (int i = 0; i < intermediates.Count(); ++i)
        for (const auto& [c, g] : kDesignators)
            if (intermediates.Data()[i] == c)
                return g;
    return -1;
}

// ESC ( 0, ESC ( % 5, ESC ( >, ESC - A and ESC ( B: the set each designating final names.
void CVT420Terminal::DoDesignateSet(const CIntermediates& intermediates, uint8_t final)
{
    static constexpr std::pair<uint8_t, int> kSetFinals[] = {
        {'0', Charset::DecGraphic}, {'5', Charset::DecSupplement}, {'>', Charset::DecTechnical},
        {'A', Charset::IsoLatin1}, {'B', Charset::Ascii}};
    const int g = ChosenGSet(intermediates);
    for (const auto& [setFinal, set] : kSetFinals)
        if (setFinal == final && g >= 0)
            m_charsets.Designate(g, set);
}

void CVT420Terminal::DoDesignateUserPreferred(const CIntermediates& intermediates, uint8_t)
{
    const int32_t set = GetSetting(Setting::UPSS);
    if (const int g = ChosenGSet(intermediates); g >= 0 && set >= 0 && set < Charset::Count)
        m_charsets.Designate(g, set);
}

void CVT420Terminal::DoDesignateNational(const CIntermediates& intermediates, uint8_t final)
{
    static constexpr std::pair<uint8_t, int> kNationalFinals[] = {
        {'A', 1}, {'4', 2}, {'5', 3}, {'R', 4}, {'9', 5}, {'K', 6}, {'Y', 7},
        {'6', 8}, {'`', 9}, {'Z', 11}, {'7', 12}, {'=', 13}};
    const int g = ChosenGSet(intermediates);
    if (g < 0)
        return;
    if (final == '6' && intermediates.Has('%')) {
        m_charsets.DesignateNational(g, 10);
        return;
    }
    for (const auto& [nationalFinal, nrc] : kNationalFinals)
        if (nationalFinal == final)
            m_charsets.DesignateNational(g, nrc);
}

void CVT420Terminal::DoKeypadApplication()
{
    SetSetting(Setting::NumericKeypad, 0);
}

void CVT420Terminal::DoKeypadNumeric()
{
    SetSetting(Setting::NumericKeypad, 1);
}
