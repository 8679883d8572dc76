#pragma once
// The main window's commands and where they appear: the two menu bars (without and with a
// session), the tool bar and the view's context menu. Pure tables; the main frame binds the
// commands to what they do.

#include <span>
#include <string_view>

enum class Command : int {
    New, Open, Close, Save, SaveAs, SaveAsTemplate, Settings, PrintSetup, RunScript, Capture, Exit,
    Copy, Paste, SelectAll, Find, FindNext, RecordMacro,
    ToolBar, StatusBar, ChatLine, ButtonPalette, VtKeyboard, ClearDisplay, History, ClearHistory, LargerFont,
    SmallerFont,
    NewWindow, Cascade, Tile, ArrangeIcons, Next, HoldScreen,
    PrintPage, PrintSelection, PrintAll, PrintToPdf, PrintingMode, Print,
    ReceiveZModem, SendZModem,
    KeyManager2, CreateKeys2, KeyManager1, CreateKeys1,
    HelpContents, HelpWeb, About,
    Reconnect,
    Count
};
inline constexpr int kCommandCount = static_cast<int>(Command::Count);

struct CommandInfo {
    Command command;
    std::string_view text;       // in menus
    std::string_view shortText;  // on the tool bar and in the context menu
    bool checkable;
};

// Indexed by Command.
const CommandInfo& InfoOf(Command command);

struct MenuItem {
    enum class Kind { Command, Separator, RecentFiles };
    Kind kind;
    Command command;
    std::string_view text;   // overrides the command's text when not empty

    std::string_view Text() const { return text.empty() ? InfoOf(command).text : text; }
};

struct MenuSpec {
    std::string_view title;
    std::span<const MenuItem> items;
};

// The menu bar without a session and with one.
std::span<const MenuSpec> MenuBarLayout(bool withSession);
// Tool bar buttons in order; separators between groups.
std::span<const MenuItem> ToolBarLayout();
// The view's context menu.
std::span<const MenuItem> ContextMenuLayout();

// The command that a menu path "Menu: Item" names in the menu bar with a session (blanks
// after the colon are skipped); Command::Count when there is none.
Command CommandAtPath(std::string_view path);
