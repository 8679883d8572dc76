#pragma once
// The terminal of one session: parses the bytes the host sends and turns them into changes
// of the screen buffer and the session's settings, replies to the host, and requests to
// printing, scripts and file transfer.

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
    uint16_t CurrentAttribute() const { return m_attr; }

    // The page count that goes with a page length, 0 for a length the terminal does not offer.
    static int PagesForLines(int lines);

    // Dispatch tables: one handler per recognised final, chosen by the intermediates.
    using Handler = void (CVT420Terminal::*)();

private:
    struct SavedCursor {
        int row = 0;
        int column = 0;
        int32_t cursorVisible = 1;
        int32_t cursorType = 0;
    };

    int32_t GetSetting(int number) const;
    void SetSetting(int number, int32_t value);
    int Lines() const { return m_lines; }
    int Columns() const { return m_columns; }
    int32_t Param(int k, int32_t defaultValue) const { return m_sequenceParams->Param(k, defaultValue); }
    int32_t CountParam() const { return Param(0, 1); }
    int ChosenGSet() const;
    void ValidateGeometry();
    void BringCursorInside();

    // What the parser hands over (CVTParser.h describes each call).
    friend class CVTParser;
    size_t PrintRun(const uint8_t* bytes, size_t length);
    VTCode Decode(uint8_t b);
    void Print(uint16_t c) { WriteCharacter(c); }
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

    // Graphic characters and cursor movement.
    void WriteCharacter(uint16_t c);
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
    void ScrollUp(int n);
    void ScrollDown(int n);
    void HorizontalTab();
    void SetMargins(int top, int bottom, int left, int right);
    void ResetMargins();
    bool InScrollRegion() const { return m_row <= m_bottom; }

    // Control functions, dispatched from the tables.
    void DoNothing() {}
    void DoIndex() { Index(); }
    void DoNextLine() { NextLine(); }
    void DoReverseIndex() { ReverseIndex(); }
    void DoTabSet();
    void DoCursorLeftOne() { CursorLeft(1); }
    void DoCursorRightOne() { CursorRight(1); }
    void DoSingleShift2() { m_charsets.SingleShift(2); }
    void DoSingleShift3() { m_charsets.SingleShift(3); }
    void DoShiftOut();
    void DoShiftIn();
    void DoCancel();
    void DoLineSize();
    void DoDesignateSet();
    void DesignateSoftSet();
    void DoDesignateUserPreferred();
    void DoDesignateNational();
    void DoKeypadApplication();
    void DoKeypadNumeric();
    void DoG2IntoGL() { m_charsets.InvokeGL(2); }
    void DoG3IntoGL() { m_charsets.InvokeGL(3); }
    void DoG1IntoGR() { m_charsets.InvokeGR(1); }
    void DoG2IntoGR() { m_charsets.InvokeGR(2); }
    void DoG3IntoGR() { m_charsets.InvokeGR(3); }

    void DoInsertCharacters();
    void DoCursorUp() { CursorUp(CountParam()); }
    void DoCursorDown() { CursorDown(CountParam()); }
    void DoCursorRight() { CursorRight(CountParam()); }
    void DoCursorLeft() { CursorLeft(CountParam()); }
    void DoCursorPosition() { CursorPosition(Param(0, 1), Param(1, 1)); }
    void DoEraseInDisplay();
    void DoEraseInLine();
    void DoInsertLines();
    void DoDeleteLines();
    void DoDeleteCharacters();
    void DoEraseCharacters();
    void DoTabClear();
    void DoSetTopBottomMargins();
    void DoSetLeftRightMargins();
    void DoInsertColumns();
    void DoDeleteColumns();

    // Renditions, modes and reports.
    void DoSelectGraphicRendition();
    void DoSetMode() { SetModes(true); }
    void DoResetMode() { SetModes(false); }
    void DoPrimaryDeviceAttributes();
    void DoSecondaryDeviceAttributes();
    void DoTerminalUnitReport();
    void DoDeviceStatusReport();
    void DoMediaCopy();
    void DoSaveCursor();
    void DoRestoreCursor();
    void DoSoftReset();
    void Answerback();
    void SetModes(bool set);
    void SetAnsiMode(int mode, bool set);
    void SetPrivateMode(int mode, bool set);
    void SetOriginMode(bool on);
    void Reply(std::string_view bytes);

    // Pages, geometry, status line, protection, rectangles.
    void DoPagePositionAbsolute();
    void DoPagePositionForward();
    void DoPagePositionBackward();
    void DoNextPage();
    void DoPrecedingPage();
    void GoToPage(int64_t oneBasedPage);
    void DoSetColumnsPerPage();
    void DoSetLinesPerPage();
    void SwitchGeometry(int lines, int columns);
    void DoSelectStatusDisplayType();
    void DoSelectActiveStatusDisplay();
    void MoveToStatusLine();
    void LeaveStatusLine();
    void DoSelectCharacterProtection();
    void DoSelectiveEraseInDisplay();
    void DoSelectiveEraseInLine();
    void DoSelectiveEraseRectangle();
    void DoEraseRectangle();
    void DoFillRectangle();
    void DoChangeAttributesInRectangle();
    void DoReverseAttributesInRectangle();
    void DoCopyRectangle();
    void DoSelectAttributeChangeExtent();
    struct Rect {
        int top, left, bottom, right;
        bool Empty() const { return bottom < top || right < left; }
    };
    Rect RectangleAt(int k) const;
    uint16_t RenditionsFrom(int k, uint16_t start) const;
    template <typename BlockOp> void ForAffectedCells(const Rect& r, BlockOp op);

    void EraseWholeRows(int first, int last);
    void EraseStatusLine(int left, int right);
    void ErasePage();
    void Bell();

    friend struct TerminalTables;

    CSettings& m_settings;
    ITerminalHost& m_host;
    std::mutex m_tapMutex;   // guards m_taps
    std::vector<IReceiveTap*> m_taps;
    ICaptureSink* m_capture = nullptr;
    CScreenBuffer m_screen;
    CCharsetState m_charsets;
    CCharsetState m_savedCharsets;
    CSoftFont m_softFont;
    CVTParser m_parser;

    int m_lines = 24;      // geometry in use, validated copies of "Lines", "Columns", "Pages"
    int m_columns = 80;
    int m_pages = 6;
    uint8_t m_final = 0;   // final byte of the sequence being dispatched
    const CParams* m_sequenceParams = nullptr;               // those of the sequence being dispatched
    const CIntermediates* m_sequenceIntermediates = nullptr;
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
