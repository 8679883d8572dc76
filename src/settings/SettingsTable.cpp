#include "settings/SettingsTable.h"

#include <array>

namespace {

// One byte per column, a stop every eighth column counted from 1 (columns 9, 17, 25, ...).
constexpr std::array<uint8_t, 132> MakeDefaultTabs()
{
    std::array<uint8_t, 132> tabs{};
    for (int column = 8; column < 132; column += 8)
        tabs[column] = 1;
    return tabs;
}
constexpr std::array<uint8_t, 132> kDefaultTabs = MakeDefaultTabs();

// Sixteen colours as red, green, blue, 0.
constexpr uint8_t kDefaultPalette[64] = {
    0, 0, 0, 0,        128, 0, 0, 0,      0, 128, 0, 0,      0, 0, 128, 0,
    128, 128, 0, 0,    128, 0, 128, 0,    0, 128, 128, 0,    192, 192, 192, 0,
    128, 128, 128, 0,  255, 0, 0, 0,      0, 255, 0, 0,      0, 0, 255, 0,
    255, 255, 0, 0,    255, 0, 255, 0,    0, 255, 255, 0,    255, 255, 255, 0,
};

constexpr const char* kDefaultLoginScript =
    "term.Wait(\"name:|NAME:|login:|LOGIN:\");\r\n"
    "term.Send(term.UserID+\"<CR>\");\r\n"
    "term.Wait(\"word:|WORD:\");\r\n"
    "term.Send(term.Password+\"<CR>\");\r\n";

constexpr SettingDescriptor Int(uint16_t id, const char* key, int32_t value)
{
    return {id, key, SettingType::Int, 0, 0, value, nullptr, nullptr};
}
constexpr SettingDescriptor Str(uint16_t id, const char* key, const char* text = nullptr)
{
    return {id, key, SettingType::Str, 0, 0, 0, text, nullptr};
}
constexpr SettingDescriptor Bytes(uint16_t id, const char* key, uint16_t size, const uint8_t* bytes = nullptr)
{
    return {id, key, SettingType::Bytes, size, 0, 0, nullptr, bytes};
}
constexpr SettingDescriptor Array(uint16_t id, const char* key, uint16_t size, uint16_t kind)
{
    return {id, key, SettingType::Array, size, kind, 0, nullptr, nullptr};
}

} // namespace

const SettingDescriptor g_settingTable[] = {
    // Display
    Int(0x0101, "CursorType", 0),
    Int(0x0102, "CursorVisible", 1),
    Int(0x0103, "DarkScreen", 1),
    Int(0x0104, "CursorBlink", 1),
    Int(0x0105, "LineDraw", 1),
    Str(0x0106, "FontName", "Courier New"),
    Int(0x0107, "FontSize", 9),
    Int(0x0108, "FontBold", 0),
    Str(0x0109, "FontName132", "Courier New"),
    Int(0x010A, "FontSize132", 9),
    Int(0x010B, "FontBold132", 0),
    Int(0x010C, "FontUse80", 1),
    Int(0x010D, "BlinkText", 1),
    Int(0x010E, "StatusLine", 0),
    // Printing
    Int(0x0201, "FFNeeded", 0),
    Int(0x0202, "PrintTo", 0),
    Str(0x0203, "DriverName"),
    Str(0x0204, "PrinterName"),
    Bytes(0x0205, "PrinterParam", 148),
    Int(0x0206, "DefaultPrinter", 1),
    Str(0x0207, "PrintFontName", "Courier New"),
    Int(0x0208, "PrintFontSize", 9),
    Int(0x0209, "PrintFontBold", 0),
    Int(0x020A, "PrintPort", 0),
    Int(0x020B, "JobTimeout", 5),
    // Terminal, tab stops
    Int(0x0301, "Interpret", 1),
    Int(0x0302, "AutoWrap", 0),
    Int(0x0303, "8BitChars", 0),
    Int(0x0304, "TermID", 2),
    Str(0x0305, "AnswerBack"),
    Int(0x0306, "HideABM", 0),
    Int(0x0307, "Columns", 80),
    Int(0x0308, "Lines", 24),
    Int(0x0309, "Pages", 6),
    Int(0x030A, "SaveLines", 800),
    Int(0x030B, "MouseSupport", 0),
    Int(0x030C, "SaveAll", 0),
    Bytes(0x0401, "TabList", 132, kDefaultTabs.data()),
    // Keyboard
    Int(0x0501, "NewLine", 1),
    Int(0x0502, "NumericKeypad", 1),
    Int(0x0503, "CursorKeys", 1),
    Int(0x0504, "MarginBell", 0),
    Int(0x0505, "WarningBell", 1),
    Int(0x0506, "BackArrow", 1),
    Int(0x0507, "NumLock", 0),
    Int(0x0508, "KBLayout", 0),
    // Connection
    Str(0x0601, "HostName"),
    Str(0x0602, "Proxy"),
    Int(0x0603, "HostType", 0),
    Int(0x0604, "Port", 0),
    Int(0x0605, "Speed", 0),
    Int(0x0606, "Parity", 0),
    Int(0x0607, "StopBits", 0),
    Int(0x0608, "DataLength", 0),
    Int(0x0609, "LocalEcho", 0),
    Int(0x060A, "Local", 0),
    Int(0x060B, "FlowControl", 0),
    Str(0x060C, "SshUser"),
    Str(0x060D, "SshPassword"),
    // Character sets
    Int(0x0701, "UPSS", 1),
    Int(0x0702, "PrimarySet", 4),
    Int(0x0703, "SecondarySet", 4),
    Int(0x0704, "NRC", 0),
    Int(0x0705, "ForceASCII", 0),
    Int(0x0706, "DBCS", 0),
    // Colours
    Bytes(0x0801, "Palette", 64, kDefaultPalette),
    Bytes(0x0802, "BackColor", 16),
    Bytes(0x0803, "ForeColor", 16),
    Bytes(0x0804, "Mapped", 16),
    Bytes(0x0805, "DisplayAttr", 16),
    // General
    Int(0x0901, "Maximize", 1),
    Int(0x0902, "CopySpace", 0),
    Int(0x0903, "AutoClose", 1),
    Int(0x0904, "AutoExit", 0),
    Int(0x0905, "History", 1),
    Int(0x0906, "FitFont", 1),
    Int(0x0907, "LoginScript", 0),
    Str(0x0908, "UserID"),
    Str(0x0909, "Password"),
    Str(0x090A, "Script", kDefaultLoginScript),
    Int(0x090B, "CaptureDebug", 0),
    Int(0x090C, "AutoCopy", 0),
    Str(0x090D, "Title"),
    Int(0x090E, "HostScript", 0),
    // Buttons
    Array(0x0B01, "ButtonCaption", 32, ARRAY_OF_STRINGS),
    Array(0x0B02, "ButtonString", 32, ARRAY_OF_STRINGS),
    Array(0x0B03, "ButtonAction", 32, ARRAY_OF_INTS),
    // Main window
    Int(0x0C01, "Height", 0),
    Int(0x0C02, "Width", 0),
    Int(0x0C03, "Maximized", 0),
    Int(0x0C04, "ButtonBar", 0),
    Int(0x0C05, "ToolBar", 0),
    Int(0x0C06, "StatusBar", 0),
    Int(0x0C07, "ChatLine", 0),
    Int(0x0C08, "XPos", 0),
    Int(0x0C09, "YPos", 0),
    // Transfer
    Int(0x0D01, "AutoRecv", 1),
    Str(0x0D02, "RecvDir", "Received"),
    Str(0x0D03, "ZModemInit", "rz\r"),
    {0, nullptr, SettingType::Int, 0, 0, 0, nullptr, nullptr},
};

namespace {

struct ChangeRange {
    int first, last;
    uint32_t flags;
};

constexpr uint32_t kGeometryFlags =
    CHANGE_GEOMETRY | CHANGE_LAYOUT | CHANGE_REPAINT | CHANGE_CARET;

// Which settings ask for what to be redone when they change.
constexpr ChangeRange kChangeTable[] = {
    {Setting::CursorType, Setting::CursorVisible, CHANGE_CARET},
    {Setting::CursorBlink, Setting::CursorBlink, CHANGE_CARET},
    {Setting::DarkScreen, Setting::DarkScreen, CHANGE_REPAINT},
    {Setting::BlinkText, Setting::BlinkText, CHANGE_REPAINT},
    {Setting::DBCS, Setting::DBCS, CHANGE_REPAINT},
    {Setting::Palette, Setting::Mapped, CHANGE_REPAINT},
    {Setting::FontName, Setting::FontBold132, CHANGE_FONTS},
    {Setting::StatusLine, Setting::StatusLine, CHANGE_LAYOUT},
    {Setting::Columns, Setting::Columns, kGeometryFlags | CHANGE_FONTS},
    {Setting::Lines, Setting::Pages, kGeometryFlags},
    {Setting::SaveLines, Setting::SaveLines, CHANGE_HISTORY | CHANGE_LAYOUT | CHANGE_REPAINT},
    {Setting::NumericKeypad, Setting::NumericKeypad, CHANGE_KEYPAD},
    {Setting::NumLock, Setting::NumLock, CHANGE_KEYPAD},
    {Setting::HostName, Setting::Local, CHANGE_CONNECTION},
    {Setting::FitFont, Setting::FitFont, CHANGE_LAYOUT},
    {Setting::Title, Setting::Title, CHANGE_TITLE},
    {Setting::ButtonCaption, Setting::ButtonCaption, CHANGE_BUTTONS},
};

} // namespace

uint32_t ChangeFlagsOf(int number)
{
    uint32_t flags = 0;
    for (const ChangeRange& range : kChangeTable)
        if (number >= range.first && number <= range.last)
            flags |= range.flags;
    return flags;
}
