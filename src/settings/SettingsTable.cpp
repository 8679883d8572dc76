#include "settings/SettingsTable.h"

#include "platform/EnumTable.h"

#include <algorithm>
#include <array>
#include <utility>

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

// Each row names its setting number; the table is laid out by those numbers.
constexpr std::pair<int, SettingDescriptor> kRows[] = {
    // Display
    {Setting::CursorType, Int(0x0101, "CursorType", 0)},
    {Setting::CursorVisible, Int(0x0102, "CursorVisible", 1)},
    {Setting::DarkScreen, Int(0x0103, "DarkScreen", 1)},
    {Setting::CursorBlink, Int(0x0104, "CursorBlink", 1)},
    {Setting::LineDraw, Int(0x0105, "LineDraw", 1)},
    {Setting::FontName, Str(0x0106, "FontName", "Courier New")},
    {Setting::FontSize, Int(0x0107, "FontSize", 9)},
    {Setting::FontBold, Int(0x0108, "FontBold", 0)},
    {Setting::FontName132, Str(0x0109, "FontName132", "Courier New")},
    {Setting::FontSize132, Int(0x010A, "FontSize132", 9)},
    {Setting::FontBold132, Int(0x010B, "FontBold132", 0)},
    {Setting::FontUse80, Int(0x010C, "FontUse80", 1)},
    {Setting::BlinkText, Int(0x010D, "BlinkText", 1)},
    {Setting::StatusLine, Int(0x010E, "StatusLine", 0)},
    // Printing
    {Setting::FFNeeded, Int(0x0201, "FFNeeded", 0)},
    {Setting::PrintTo, Int(0x0202, "PrintTo", 0)},
    {Setting::DriverName, Str(0x0203, "DriverName")},
    {Setting::PrinterName, Str(0x0204, "PrinterName")},
    {Setting::PrinterParam, Bytes(0x0205, "PrinterParam", 148)},
    {Setting::DefaultPrinter, Int(0x0206, "DefaultPrinter", 1)},
    {Setting::PrintFontName, Str(0x0207, "PrintFontName", "Courier New")},
    {Setting::PrintFontSize, Int(0x0208, "PrintFontSize", 9)},
    {Setting::PrintFontBold, Int(0x0209, "PrintFontBold", 0)},
    {Setting::PrintPort, Int(0x020A, "PrintPort", 0)},
    {Setting::JobTimeout, Int(0x020B, "JobTimeout", 5)},
    // Terminal, tab stops
    {Setting::Interpret, Int(0x0301, "Interpret", 1)},
    {Setting::AutoWrap, Int(0x0302, "AutoWrap", 0)},
    {Setting::EightBitChars, Int(0x0303, "8BitChars", 0)},
    {Setting::TermID, Int(0x0304, "TermID", 2)},
    {Setting::AnswerBack, Str(0x0305, "AnswerBack")},
    {Setting::HideABM, Int(0x0306, "HideABM", 0)},
    {Setting::Columns, Int(0x0307, "Columns", 80)},
    {Setting::Lines, Int(0x0308, "Lines", 24)},
    {Setting::Pages, Int(0x0309, "Pages", 6)},
    {Setting::SaveLines, Int(0x030A, "SaveLines", 800)},
    {Setting::MouseSupport, Int(0x030B, "MouseSupport", 0)},
    {Setting::SaveAll, Int(0x030C, "SaveAll", 0)},
    {Setting::TabList, Bytes(0x0401, "TabList", 132, kDefaultTabs.data())},
    // Keyboard
    {Setting::NewLine, Int(0x0501, "NewLine", 1)},
    {Setting::NumericKeypad, Int(0x0502, "NumericKeypad", 1)},
    {Setting::CursorKeys, Int(0x0503, "CursorKeys", 1)},
    {Setting::MarginBell, Int(0x0504, "MarginBell", 0)},
    {Setting::WarningBell, Int(0x0505, "WarningBell", 1)},
    {Setting::BackArrow, Int(0x0506, "BackArrow", 1)},
    {Setting::NumLock, Int(0x0507, "NumLock", 0)},
    {Setting::KBLayout, Int(0x0508, "KBLayout", 0)},
    // Connection
    {Setting::HostName, Str(0x0601, "HostName")},
    {Setting::Proxy, Str(0x0602, "Proxy")},
    {Setting::HostType, Int(0x0603, "HostType", 0)},
    {Setting::Port, Int(0x0604, "Port", 0)},
    {Setting::Speed, Int(0x0605, "Speed", 0)},
    {Setting::Parity, Int(0x0606, "Parity", 0)},
    {Setting::StopBits, Int(0x0607, "StopBits", 0)},
    {Setting::DataLength, Int(0x0608, "DataLength", 0)},
    {Setting::LocalEcho, Int(0x0609, "LocalEcho", 0)},
    {Setting::Local, Int(0x060A, "Local", 0)},
    {Setting::FlowControl, Int(0x060B, "FlowControl", 0)},
    {Setting::SshUser, Str(0x060C, "SshUser")},
    {Setting::SshPassword, Str(0x060D, "SshPassword")},
    // Character sets
    {Setting::UPSS, Int(0x0701, "UPSS", 1)},
    {Setting::PrimarySet, Int(0x0702, "PrimarySet", 4)},
    {Setting::SecondarySet, Int(0x0703, "SecondarySet", 4)},
    {Setting::NRC, Int(0x0704, "NRC", 0)},
    {Setting::ForceASCII, Int(0x0705, "ForceASCII", 0)},
    {Setting::DBCS, Int(0x0706, "DBCS", 0)},
    // Colours
    {Setting::Palette, Bytes(0x0801, "Palette", 64, kDefaultPalette)},
    {Setting::BackColor, Bytes(0x0802, "BackColor", 16)},
    {Setting::ForeColor, Bytes(0x0803, "ForeColor", 16)},
    {Setting::Mapped, Bytes(0x0804, "Mapped", 16)},
    {Setting::DisplayAttr, Bytes(0x0805, "DisplayAttr", 16)},
    // General
    {Setting::Maximize, Int(0x0901, "Maximize", 1)},
    {Setting::CopySpace, Int(0x0902, "CopySpace", 0)},
    {Setting::AutoClose, Int(0x0903, "AutoClose", 1)},
    {Setting::AutoExit, Int(0x0904, "AutoExit", 0)},
    {Setting::History, Int(0x0905, "History", 1)},
    {Setting::FitFont, Int(0x0906, "FitFont", 1)},
    {Setting::LoginScript, Int(0x0907, "LoginScript", 0)},
    {Setting::UserID, Str(0x0908, "UserID")},
    {Setting::Password, Str(0x0909, "Password")},
    {Setting::Script, Str(0x090A, "Script", kDefaultLoginScript)},
    {Setting::CaptureDebug, Int(0x090B, "CaptureDebug", 0)},
    {Setting::AutoCopy, Int(0x090C, "AutoCopy", 0)},
    {Setting::Title, Str(0x090D, "Title")},
    {Setting::HostScript, Int(0x090E, "HostScript", 0)},
    // Buttons
    {Setting::ButtonCaption, Array(0x0B01, "ButtonCaption", 32, ARRAY_OF_STRINGS)},
    {Setting::ButtonString, Array(0x0B02, "ButtonString", 32, ARRAY_OF_STRINGS)},
    {Setting::ButtonAction, Array(0x0B03, "ButtonAction", 32, ARRAY_OF_INTS)},
    // Main window
    {Setting::Height, Int(0x0C01, "Height", 0)},
    {Setting::Width, Int(0x0C02, "Width", 0)},
    {Setting::Maximized, Int(0x0C03, "Maximized", 0)},
    {Setting::ButtonBar, Int(0x0C04, "ButtonBar", 0)},
    {Setting::ToolBar, Int(0x0C05, "ToolBar", 0)},
    {Setting::StatusBar, Int(0x0C06, "StatusBar", 0)},
    {Setting::ChatLine, Int(0x0C07, "ChatLine", 0)},
    {Setting::XPos, Int(0x0C08, "XPos", 0)},
    {Setting::YPos, Int(0x0C09, "YPos", 0)},
    // Transfer
    {Setting::AutoRecv, Int(0x0D01, "AutoRecv", 1)},
    {Setting::RecvDir, Str(0x0D02, "RecvDir", "Received")},
    {Setting::ZModemInit, Str(0x0D03, "ZModemInit", "rz\r")},
};

// The descriptors by number, then the row of identifier 0 that ends the table.
consteval std::array<SettingDescriptor, Setting::Count + 1> NumberedDescriptors()
{
    const std::array<SettingDescriptor, Setting::Count> byNumber = IndexedTable<Setting::Count>(kRows);
    std::array<SettingDescriptor, Setting::Count + 1> table{};
    std::copy(byNumber.begin(), byNumber.end(), table.begin());
    return table;
}

} // namespace

constexpr std::array<SettingDescriptor, Setting::Count + 1> g_settingTable = NumberedDescriptors();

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
