#pragma once
// What the terminal asks of the rest of the program: replies to the host, notifications to
// the session's views, and requests to printing, scripts and file transfer. The session
// document implements it; tests and the command-line front end record the calls.

#include <cstddef>
#include <cstdint>
#include <string_view>

class ITerminalHost {
public:
    virtual ~ITerminalHost() = default;

    // One call per reply, in the 7-bit form.
    virtual void SendToHost(std::string_view bytes) = 0;

    // View notifications, once per received block: history changed (full update) or the
    // range of changed rows (the status line is row "Lines"), then the cursor.
    virtual void HistoryChanged() {}
    virtual void RepaintRows(int /*first*/, int /*last*/) {}
    virtual void UpdateCursor() {}
    virtual void RepaintAll() {}
    virtual void SettingsChanged(uint32_t /*changeFlags*/) {}
    // The host switched the screen to `columns` x `lines` (the settings hold the new size).
    virtual void ScreenSizeChanged(int /*columns*/, int /*lines*/) {}
    virtual void WarningBell() {}

    virtual void RequestZModemReceive() {}
    virtual void PrintScreenLines(int /*first*/, int /*last*/) {}
    virtual void PrintCursorLine(int /*row*/) {}
    virtual void SetAutoPrint(bool /*on*/) {}
    virtual void SetPrinterController(bool /*on*/) {}
    // A byte for the printer while the printer controller runs.
    virtual void PrinterByte(uint8_t /*b*/) {}
    // `text` is script text, or the path of a script file when `isFile`.
    virtual void StartScript(std::string_view /*text*/, bool /*isFile*/, bool /*startedByHost*/) {}
};

// Where received text goes while the session captures.
class ICaptureSink {
public:
    enum class Form { Off, Text, Debug };
    virtual ~ICaptureSink() = default;
    // Off while nothing is captured; Debug for received bytes instead of placed characters.
    // The terminal asks once per received block, so a capture starts or stops between blocks.
    virtual Form CaptureForm() const = 0;
    virtual void CaptureByte(uint8_t b) = 0;      // debug form: every received byte
    virtual void CaptureCharacter(uint16_t c) = 0; // text form: every character placed on the page
    virtual void CaptureNewLine() = 0;            // both forms: every executed LF, VT, FF
    // Both forms: the block has been taken in, so what it gave can go to the file in one
    // write rather than a line at a time.
    virtual void CaptureBlockEnd() = 0;
};
