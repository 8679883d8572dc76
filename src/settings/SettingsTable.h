#pragma once
// The built-in table of setting descriptors and the names of their positions.

#include <array>
#include <cstdint>

enum class SettingType : uint8_t { Int = 0, Str = 1, Bytes = 2, Array = 3 };

// Element kind of an array setting, kept in bits 0-1 of the descriptor flags.
enum : uint16_t { ARRAY_OF_INTS = 0, ARRAY_OF_STRINGS = 1, ARRAY_KIND_MASK = 3 };

struct SettingDescriptor {
    uint16_t id;            // high byte: group; low byte: position within the group; 0 ends the table
    const char* key;        // name used by scripts
    SettingType type;
    uint16_t size;          // byte block: bytes; array: elements; otherwise 0
    uint16_t flags;         // arrays: element kind
    int32_t defaultInt;     // integer default
    const char* defaultText;        // string default (nullptr: empty)
    const uint8_t* defaultBytes;    // byte-block default (nullptr: zeros)
};

// Positions in the table; the whole program addresses settings by these numbers.
namespace Setting {
enum : int {
    CursorType, CursorVisible, DarkScreen, CursorBlink, LineDraw, FontName, FontSize, FontBold,
    FontName132, FontSize132, FontBold132, FontUse80, BlinkText, StatusLine,
    FFNeeded, PrintTo, DriverName, PrinterName, PrinterParam, DefaultPrinter, PrintFontName,
    PrintFontSize, PrintFontBold, PrintPort, JobTimeout,
    Interpret, AutoWrap, EightBitChars, TermID, AnswerBack, HideABM, Columns, Lines, Pages,
    SaveLines, MouseSupport, SaveAll, TabList,
    NewLine, NumericKeypad, CursorKeys, MarginBell, WarningBell, BackArrow, NumLock, KBLayout,
    HostName, Proxy, HostType, Port, Speed, Parity, StopBits, DataLength, LocalEcho, Local,
    FlowControl, SshUser, SshPassword,
    UPSS, PrimarySet, SecondarySet, NRC, ForceASCII, DBCS,
    Palette, BackColor, ForeColor, Mapped, DisplayAttr,
    Maximize, CopySpace, AutoClose, AutoExit, History, FitFont, LoginScript, UserID, Password,
    Script, CaptureDebug, AutoCopy, Title, HostScript,
    ButtonCaption, ButtonString, ButtonAction,
    Height, Width, Maximized, ButtonBar, ToolBar, StatusBar, ChatLine, XPos, YPos,
    AutoRecv, RecvDir, ZModemInit,
    Count
};
}

// The descriptors by setting number, then a row whose identifier is 0 that ends the table.
extern const std::array<SettingDescriptor, Setting::Count + 1> g_settingTable;

// Change flags: what a change of a setting asks the session and its views to redo.
enum ChangeFlag : uint32_t {
    CHANGE_CARET = 1u << 0,       // caret redrawn
    CHANGE_REPAINT = 1u << 1,     // view repainted
    CHANGE_FONTS = 1u << 2,       // fonts recomputed
    CHANGE_LAYOUT = 1u << 3,      // window layout recomputed
    CHANGE_GEOMETRY = 1u << 4,    // screen buffer rebuilt for Lines x Pages, margins reset
    CHANGE_HISTORY = 1u << 5,     // history resized to SaveLines
    CHANGE_KEYPAD = 1u << 6,      // keypad / Num Lock synchronised
    CHANGE_CONNECTION = 1u << 7,  // the connection is told of new parameters
    CHANGE_TITLE = 1u << 8,       // window title rebuilt
    CHANGE_BUTTONS = 1u << 9,     // button bar rebuilt
    CHANGE_PRINT = 1u << 10,      // printing started or stopped
};

// The change flags raised by a change of setting `number`.
uint32_t ChangeFlagsOf(int number);
