/*
 * Holds constant tables of commands, and the menu bar, tool bar and context menu layouts built
 * from them. It looks commands up by index or by a "Menu: Item" path. kCommands is indexed
 * directly by Command value, and this is checked at compile time. The layouts are spans over
 * constexpr arrays, so what callers receive lives in static storage. There are two menu bars, a
 * reduced one for when no session is open and the full one, and only the full one is searched by
 * path.
 */
#include "ui/Commands.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using C = Command;

// Each row holds a command, its menu text, a second label and a flag. Rows must follow the Command
// enum's order exactly, because InfoOf indexes this array by the enum's value.
constexpr CommandInfo kCommands[] = {
    {C::New, "New...", "New", false},
    {C::Open, "Open...", "Open", false},
    {C::Close, "Close", "Close", false},
    {C::Save, "Save", "Save", false},
    {C::SaveAs, "Save As...", "Save As", false},
    {C::SaveAsTemplate, "Save As Template...", "Save As Template", false},
    {C::Settings, "Settings...", "Settings", false},
    {C::PrintSetup, "Print Setup...", "Print Setup", false},
    {C::RunScript, "Run Script...", "Run Script", false},
    {C::Capture, "Capture to file...", "Capture", true},
    {C::Exit, "Exit", "Exit", false},
    {C::Copy, "Copy", "Copy", false},
    {C::Paste, "Paste", "Paste", false},
    {C::SelectAll, "Select All", "Select All", false},
    {C::Find, "Find", "Find", false},
    {C::FindNext, "Find Next", "Find Next", false},
    {C::RecordMacro, "Record Macro", "Record Macro", true},
    {C::ToolBar, "Toolbar", "Toolbar", true},
    {C::StatusBar, "Status Bar", "Status Bar", true},
    {C::ChatLine, "Chat Line", "Chat Line", true},
    {C::ButtonPalette, "Button Palette", "Button Palette", true},
    {C::VtKeyboard, "VT Keyboard", "VT Keyboard", true},
    {C::ClearDisplay, "Clear Display", "Clear Display", false},
    {C::History, "History", "History", true},
    {C::ClearHistory, "Clear History", "Clear History", false},
    {C::LargerFont, "Larger Font", "Larger Font", false},
    {C::SmallerFont, "Smaller Font", "Smaller Font", false},
    {C::NewWindow, "New Window", "New Window", false},
    {C::Cascade, "Cascade", "Cascade", false},
    {C::Tile, "Tile", "Tile", false},
    {C::ArrangeIcons, "Arrange Icons", "Arrange Icons", false},
    {C::Next, "Next", "Next", false},
    {C::HoldScreen, "Hold Screen", "Hold Screen", true},
    {C::PrintPage, "Print Page", "Print", false},
    {C::PrintSelection, "Print Selection", "Print Selection", false},
    {C::PrintAll, "Print All", "Print All", false},
    {C::PrintToPdf, "Print to PDF...", "Print to PDF", false},
    {C::PrintingMode, "Printing Mode", "Printing Mode", true},
    {C::Print, "Print", "Print", false},
    {C::ReceiveZModem, "Receive ZModem", "Receive ZModem", false},
    {C::SendZModem, "Send ZModem", "Send ZModem", false},
    {C::KeyManager2, "Key Manager (SSH2)", "Key Manager (SSH2)", false},
    {C::CreateKeys2, "Create Keys (SSH2)", "Create Keys (SSH2)", false},
    {C::KeyManager1, "Key Manager (SSH1)", "Key Manager (SSH1)", false},
    {C::CreateKeys1, "Create Keys (SSH1)", "Create Keys (SSH1)", false},
    {C::HelpContents, "Content", "Help", false},
    {C::HelpWeb, "Help on the Web", "Help on the Web", false},
    {C::About, "About", "About", false},
    {C::Reconnect, "Reconnect", "Reconnect", false},
};

// Checks that each row's command equals its position and that the table holds exactly
// kCommandCount rows. A row that is missing or out of place stops compilation through the
// static_assert below.
constexpr bool InCommandOrder()
{
    for (size_t i = 0; i < std::size(kCommands); ++i)
        if (static_cast<size_t>(kCommands[i].command) != i)
            return false;
    return std::size(kCommands) == kCommandCount;
}
static_assert(InCommandOrder(), "kCommands is indexed by Command");

// The text defaults to empty. kPrint passes one to give Print Setup its own text, without the dots
// of its kCommands row.
constexpr MenuItem I(Command command, std::string_view text = {})
{
    return {MenuItem::Kind::Command, command, text};
}
// Separators and the recent-files placeholder carry C::Count rather than a real command.
// CommandAtPath also returns C::Count when nothing matches.
constexpr MenuItem kSeparator{MenuItem::Kind::Separator, C::Count, {}};
constexpr MenuItem kRecentFiles{MenuItem::Kind::RecentFiles, C::Count, {}};

// The menu used when no session is open leaves out Close, Save, scripts and capture, and Print
// Setup sits here because there is no Print menu.
constexpr MenuItem kConnectionAlone[] = {
    I(C::New), I(C::Open), kSeparator, I(C::Settings), I(C::PrintSetup), kSeparator, kRecentFiles, kSeparator,
    I(C::Exit),
};
constexpr MenuItem kConnection[] = {
    I(C::New), I(C::Open), I(C::Close), kSeparator, I(C::Save), I(C::SaveAs), I(C::SaveAsTemplate), kSeparator,
    I(C::Settings), kSeparator, I(C::RunScript), I(C::Capture), kSeparator, kRecentFiles, kSeparator, I(C::Exit),
};
constexpr MenuItem kEdit[] = {
    I(C::Copy), I(C::Paste), I(C::SelectAll), kSeparator, I(C::Find), I(C::FindNext), kSeparator, I(C::RecordMacro),
};
constexpr MenuItem kViewAlone[] = {
    I(C::ToolBar), I(C::StatusBar), I(C::ChatLine), I(C::ButtonPalette), I(C::VtKeyboard),
};
constexpr MenuItem kView[] = {
    I(C::ToolBar), I(C::StatusBar), I(C::ChatLine), I(C::ButtonPalette), I(C::VtKeyboard), kSeparator,
    I(C::ClearDisplay), I(C::History), I(C::ClearHistory), kSeparator, I(C::LargerFont), I(C::SmallerFont),
};
constexpr MenuItem kWindow[] = {
    I(C::NewWindow), I(C::Cascade), I(C::Tile), I(C::ArrangeIcons), I(C::Next), kSeparator, I(C::HoldScreen),
};
constexpr MenuItem kPrint[] = {
    I(C::PrintPage), I(C::PrintSelection), I(C::PrintAll), I(C::PrintToPdf), kSeparator, I(C::PrintingMode), kSeparator,
    I(C::PrintSetup, "Print Setup"),
};
constexpr MenuItem kTransfer[] = {I(C::ReceiveZModem), I(C::SendZModem)};
constexpr MenuItem kSecurity[] = {
    I(C::KeyManager2), I(C::CreateKeys2), kSeparator, I(C::KeyManager1), I(C::CreateKeys1),
};
constexpr MenuItem kHelp[] = {I(C::HelpContents), I(C::HelpWeb), kSeparator, I(C::About)};

constexpr MenuSpec kMenusAlone[] = {
    {"Connection", kConnectionAlone}, {"View", kViewAlone}, {"Security", kSecurity}, {"Help", kHelp},
};
// The array's order is the menu bar's order. It is also the only set CommandAtPath searches, so
// Reconnect and Print, which appear only in the tool bar or context menu, have no path.
constexpr MenuSpec kMenus[] = {
    {"Connection", kConnection}, {"Edit", kEdit},         {"View", kView},         {"Window", kWindow},
    {"Print", kPrint},           {"Transfer", kTransfer}, {"Security", kSecurity}, {"Help", kHelp},
};

constexpr MenuItem kToolBar[] = {
    I(C::New), I(C::Reconnect), I(C::Open), I(C::Save), I(C::Print), kSeparator,
    I(C::Copy), I(C::Paste), kSeparator,
    I(C::Find), I(C::FindNext), kSeparator,
    I(C::LargerFont), I(C::SmallerFont), kSeparator,
    I(C::Settings), kSeparator,
    I(C::Capture), I(C::RecordMacro), kSeparator,
    I(C::HelpContents), I(C::Exit),
};

constexpr MenuItem kContextMenu[] = {
    I(C::Copy), I(C::Paste), kSeparator, I(C::Close), I(C::Settings), I(C::Print), I(C::Capture),
};

} // namespace

// There is no bounds check, so the command must be one of the kCommandCount real commands;
// C::Count from a separator is not a valid argument.
const CommandInfo& InfoOf(Command command)
{
    return kCommands[static_cast<int>(command)];
}

std::span<const MenuSpec> MenuBarLayout(bool withSession)
{
    return withSession ? std::span<const MenuSpec>(kMenus) : std::span<const MenuSpec>(kMenusAlone);
}

std::span<const MenuItem> ToolBarLayout()
{
    return kToolBar;
}

std::span<const MenuItem> ContextMenuLayout()
{
    return kContextMenu;
}

// Given "Window: Hold Screen", the menu is "Window" and the item is "Hold Screen" once the spaces
// after the colon are stripped. The item is then compared with the Window menu's command texts.
// The menu title must match exactly, with no spaces before the colon. The result is C::Count when
// there is no colon, or no menu or item matches.
Command CommandAtPath(std::string_view path)
{
    const size_t colon = path.find(':');
    if (colon == std::string_view::npos)
        return C::Count;
    const std::string_view menu = path.substr(0, colon);
    std::string_view item = path.substr(colon + 1);
    // For an item that is all spaces, find_first_not_of returns npos. Taking the minimum with the
    // size empties the item instead of passing remove_prefix a count past its end.
    item.remove_prefix(std::min(item.find_first_not_of(' '), item.size()));
    for (const MenuSpec& spec : kMenus) {
        if (spec.title != menu)
            continue;
        const auto found = std::find_if(spec.items.begin(), spec.items.end(), [item](const MenuItem& m) {
            // Only command items can match, so separators and the recent-files entry are skipped
            // even though their text is empty.
            return m.kind == MenuItem::Kind::Command && m.Text() == item;
        });
        if (found != spec.items.end())
            return found->command;
    }
    return C::Count;
}
