#pragma once
// The terminal of one session: interprets what its parser (CVTParser) recognises in the
// bytes the host sends, turning it into changes of the screen buffer and the session's
// settings, replies to the host, and requests to printing, scripts and file transfer. The
// dispatch tables (CVT420Terminal.cpp) name each function by its mnemonic.

#include "terminal/CCharsetState.h"
#include "terminal/CScreenBuffer.h"
#include "terminal/CSoftFont.h"
#include "terminal/CVTParser.h"
#include "terminal/ITerminalHost.h"
#include "settings/SettingsTable.h"

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

class CSettings;

// Sees each block of received bytes before the terminal interprets it (the session's running
// scripts). Called on the thread that calls Receive.
class IReceiveTap {
public:
    virtual ~IReceiveTap() = default;
    virtual void Received(const uint8_t* bytes, size_t n) = 0;
};

class CVT420Terminal {
public:
    using ParserState = CVTParser::State;
    enum PrintState { PRINT_IDLE = 0, PRINT_AUTO = 1, PRINT_CONTROLLER = 2 };
    // Upper bound of a device control string's data; longer strings are consumed and dropped.
    static constexpr size_t kMaxDeviceStringData = 256 * 1024;

    CVT420Terminal(CSettings& settings, ITerminalHost& host);

    // Offers a block of received bytes to the taps, interprets it, then notifies the views once.
    void Receive(const uint8_t* bytes, size_t length);
    // Any thread. Removing waits until a Receive that offers to the tap has offered.
    void AddReceiveTap(IReceiveTap& tap);
    void RemoveReceiveTap(IReceiveTap& tap);
    void PutByte(uint8_t b);
    void Reset(bool runLoginScript);
    // Acts on the change flags that concern the terminal, passes every flag to the views.
    void ApplySettingsChanges(uint32_t changeFlags);
    void SetCapture(ICaptureSink* capture) { m_capture = capture; }

    CScreenBuffer& Screen() { return m_screen; }
    const CScreenBuffer& Screen() const { return m_screen; }
    const CCharsetState& Charsets() const { return m_charsets; }
    CCharsetState& Charsets() { return m_charsets; }
    const CSoftFont& SoftFont() const { return m_softFont; }
    int CursorRow() const { return m_row; }
    int CursorColumn() const { return m_column; }
    bool OnStatusLine() const { return m_onStatusLine; }
    int TopMargin() const { return m_top; }
    int BottomMargin() const { return m_bottom; }
    int LeftMargin() const { return m_left; }
    int RightMargin() const { return m_right; }
    ParserState State() const { return m_parser.CurrentState(); }
    int PrintMode() const { return m_printState; }
    // The print state the user chose (Printing Mode, the settings sheet): the running mode
    // stops, then the chosen one starts, as the host's media copy requests do it.
    void SetPrintState(int state);
    uint16_t CurrentAttribute() const { return m_attr; }
    // True while "PrimarySet" is UTF-8: received bytes are decoded as UTF-8 (from the next
    // Receive on) and what the terminal sends is encoded so.
    bool Utf8() const;
    // Text in the ANSI code page (answerback, key and script texts) as the host takes it: in
    // UTF-8 mode encoded as UTF-8, except text that is well-formed UTF-8 already; otherwise
    // unchanged.
    std::string HostText(std::string_view text) const;

    // The page count that goes with a page length, 0 for a length the terminal does not offer.
    static int PagesForLines(int lines);

private:
    struct SavedCursor {
        int row = 0;
        int column = 0;
        int32_t cursorVisible = 1;
        int32_t cursorType = 0;
    };
    struct Rect {
        int top, left, bottom, right;
        bool Empty() const { return bottom < top || right < left; }
    };

    int32_t GetSetting(int number) const;
    void SetSetting(int number, int32_t value);
    bool AutoWrap() const { return GetSetting(Setting::AutoWrap) == 1; }
    int Lines() const { return m_lines; }
    int Columns() const { return m_columns; }
    // The count of a control sequence: parameter 0, default 1.
    static int32_t CountParam(const CParams& params) { return params.Param(0, 1); }
    static int ChosenGSet(const CIntermediates& intermediates);
    void ValidateGeometry();
    void BringCursorInside();

    // What the parser hands over (CVTParser.h describes each call). The dispatches are inline:
    // the parser's direct path calls them for every control sequence.
    friend class CVTParser;
    size_t PrintRun(const uint8_t* bytes, size_t length);
    VTCode Decode(uint8_t b);
    void Print(uint16_t c) { WriteCharacter(c); }
    void PrintDecoded(char32_t c);
    void Execute(uint16_t c);
    inline bool EscDispatch(const CIntermediates& intermediates, uint8_t final);
    inline void CsiDispatch(const CParams& params, const CIntermediates& intermediates, uint8_t final);
    void DcsHook(const CParams& params, const CIntermediates& intermediates, uint8_t final);
    void DcsPut(uint8_t b);
    void DcsUnhook();
    void PrinterPut(uint8_t b) { m_host.PrinterByte(b); }
    void PrinterControllerEnded();
    void TransferStart() { m_host.RequestZModemReceive(); }

    void PutUninterpreted(uint8_t b);
    void NotifyViews();

    // The dispatch tables' entries: controls take no arguments, escape sequences their
    // intermediates and final, control sequences their parameters (the tables have chosen by
    // final and intermediates already). These adapt a function without arguments.
    friend struct TerminalTables;
    template <void (CVT420Terminal::*Action)()>
    void EscAction(const CIntermediates&, uint8_t) { (this->*Action)(); }
    template <void (CVT420Terminal::*Action)()>
    void CsiAction(const CParams&) { (this->*Action)(); }

    // Graphic characters and cursor movement.
    void WriteCharacter(uint16_t c);
    void WriteUnicode(uint16_t c, int width);
    int PlaceWideCharacter();
    int LastColumnForCursor() const { return m_column <= m_right ? m_right : m_columns - 1; }
    void MendWideCharacters(int row, int first, int last);
    void AdvanceAfterWrite();
    void SetCursor(int row, int column);
    void CursorUp(int n);
    void CursorDown(int n);
    void CursorRight(int n);
    void CursorLeft(int n);
    void CursorPosition(int row, int column);
    void Home();
    void CarriageReturn();
    void Index();
    void ReverseIndex();
    void LineFeed();
    void NextLine();
    int RowSpanRight() const;
    inline void ShiftRect(Rect r, int down, int right);
    Rect ScrollRegion() const;
    Rect RowFromCursor() const;
    Rect RowsFromCursor() const;
    Rect ColumnsFromCursor() const;
    void ScrollUp(int n);
    void ScrollDown(int n);
    void HorizontalTab();
    void SetMargins(int top, int bottom, int left, int right);
    void ResetMargins();

    // Controls and escape sequences.
    void DoNothing() {}
    void DoTabSet();
    void DoCursorLeftOne() { CursorLeft(1); }
    void DoCursorRightOne() { CursorRight(1); }
    void DoSingleShift2() { m_charsets.SingleShift(2); }
    void DoSingleShift3() { m_charsets.SingleShift(3); }
    void DoShiftOut();
    void DoShiftIn();
    void DoCancel();
    void DoLineSize(const CIntermediates& intermediates, uint8_t final);
    void DoDesignateSet(const CIntermediates& intermediates, uint8_t final);
    void DesignateSoftSet(const CIntermediates& intermediates);
    void DoDesignateUserPreferred(const CIntermediates& intermediates, uint8_t final);
    void DoDesignateNational(const CIntermediates& intermediates, uint8_t final);
    void DoKeypadApplication();
    void DoKeypadNumeric();
    void DoG2IntoGL() { m_charsets.InvokeGL(2); }
    void DoG3IntoGL() { m_charsets.InvokeGL(3); }
    void DoG1IntoGR() { m_charsets.InvokeGR(1); }
    void DoG2IntoGR() { m_charsets.InvokeGR(2); }
    void DoG3IntoGR() { m_charsets.InvokeGR(3); }

    // Control sequences: editing and cursor movement.
    void DoInsertCharacters(const CParams& params);
    void DoCursorUp(const CParams& params) { CursorUp(CountParam(params)); }
    void DoCursorDown(const CParams& params) { CursorDown(CountParam(params)); }
    void DoCursorRight(const CParams& params) { CursorRight(CountParam(params)); }
    void DoCursorLeft(const CParams& params) { CursorLeft(CountParam(params)); }
    void DoCursorPosition(const CParams& params) { CursorPosition(params.Param(0, 1), params.Param(1, 1)); }
    void DoEraseInDisplay(const CParams& params);
    void DoEraseInLine(const CParams& params);
    void DoInsertLines(const CParams& params);
    void DoDeleteLines(const CParams& params);
    void DoDeleteCharacters(const CParams& params);
    void DoEraseCharacters(const CParams& params);
    void DoTabClear(const CParams& params);
    void DoSetTopBottomMargins(const CParams& params);
    void DoSetLeftRightMargins(const CParams& params);
    void DoInsertColumns(const CParams& params);
    void DoDeleteColumns(const CParams& params);

    // Renditions, modes and reports.
    void DoSelectGraphicRendition(const CParams& params);
    void DoSetAnsiModes(const CParams& params) { SetModes(params, &CVT420Terminal::SetAnsiMode, true); }
    void DoResetAnsiModes(const CParams& params) { SetModes(params, &CVT420Terminal::SetAnsiMode, false); }
    void DoSetPrivateModes(const CParams& params) { SetModes(params, &CVT420Terminal::SetPrivateMode, true); }
    void DoResetPrivateModes(const CParams& params) { SetModes(params, &CVT420Terminal::SetPrivateMode, false); }
    void DoPrimaryDeviceAttributes();
    void DoSecondaryDeviceAttributes();
    void DoTerminalUnitReport();
    void DoDeviceStatusReport(const CParams& params);
    void DoMediaCopy(const CParams& params) { MediaCopy(params.Param(0, 0)); }
    void DoPrivateMediaCopy(const CParams& params) { MediaCopy(-params.Param(0, 0)); }
    void DoSaveCursor();
    void DoRestoreCursor();
    void DoSoftReset();
    void Answerback();
    void SetModes(const CParams& params, void (CVT420Terminal::*setMode)(int mode, bool set), bool set);
    void SetAnsiMode(int mode, bool set);
    void SetPrivateMode(int mode, bool set);
    void SetOriginMode(bool on);
    // A media copy request: the parameter, negated for the private ('?') form.
    void MediaCopy(int32_t request);
    void Reply(std::string_view bytes);

    // Pages, geometry, status line, protection, rectangles.
    void DoPagePositionAbsolute(const CParams& params);
    void DoPagePositionForward(const CParams& params);
    void DoPagePositionBackward(const CParams& params);
    void DoNextPage(const CParams& params);
    void DoPrecedingPage(const CParams& params);
    void GoToPage(int64_t oneBasedPage);
    void DoSetColumnsPerPage(const CParams& params);
    void DoSetLinesPerPage(const CParams& params);
    void SwitchGeometry(int lines, int columns);
    void DoSelectStatusDisplayType(const CParams& params);
    void DoSelectActiveStatusDisplay(const CParams& params);
    void MoveToStatusLine();
    void LeaveStatusLine();
    void DoSelectCharacterProtection(const CParams& params);
    void DoSelectiveEraseInDisplay(const CParams& params);
    void DoSelectiveEraseInLine(const CParams& params);
    void DoSelectiveEraseRectangle(const CParams& params);
    void DoEraseRectangle(const CParams& params);
    void DoFillRectangle(const CParams& params);
    void DoChangeAttributesInRectangle(const CParams& params);
    void DoReverseAttributesInRectangle(const CParams& params);
    void DoCopyRectangle(const CParams& params);
    void DoSelectAttributeChangeExtent(const CParams& params);
    Rect RectangleAt(const CParams& params, int k) const;
    static uint16_t RenditionsFrom(const CParams& params, int k, uint16_t start);
    template <typename BlockOp> void ForAffectedCells(const Rect& r, BlockOp op);

    void EraseWholeRows(int first, int last);
    void EraseStatusLine(int left, int right);
    void ErasePage();
    void Bell();


    CSettings& m_settings;
    ITerminalHost& m_host;
    std::mutex m_tapMutex;   // guards m_taps
    std::vector<IReceiveTap*> m_taps;
    ICaptureSink* m_capture = nullptr;
    ICaptureSink::Form m_captureForm = ICaptureSink::Form::Off;  // the sink's form for this block
    CScreenBuffer m_screen;
    CCharsetState m_charsets;
    CCharsetState m_savedCharsets;
    CSoftFont m_softFont;
    CVTParser m_parser;

    int m_lines = 24;      // geometry in use, validated copies of "Lines", "Columns", "Pages"
    int m_columns = 80;
    int m_pages = 6;
    // The device control string under way: what it does when it ends, the parameters a soft
    // font load needs, and its data, bounded (an overflowed string is dropped whole).
    enum class DeviceString : uint8_t { Ignored, SoftFont, ScriptText, ScriptFile };
    DeviceString m_dcsKind = DeviceString::Ignored;
    int m_dcsParams[8] = {};
    bool m_dcsOverflow = false;
    std::vector<uint8_t> m_dcsData;

    int m_row = 0;
    int m_column = 0;
    bool m_wrapPending = false;
    uint16_t m_attr = ATTR_DEFAULT;
    bool m_insertMode = false;
    bool m_rectangleExtent = true;
    int m_top = 0;
    int m_bottom = 23;
    int m_left = 0;
    int m_right = 79;
    bool m_absolute = true;
    SavedCursor m_saved;
    bool m_onStatusLine = false;
    int m_statusColumn = 0;
    int m_mainRow = 0;
    int m_mainColumn = 0;
    int m_printState = PRINT_IDLE;
};
