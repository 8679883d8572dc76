/*
 * Defines layout 0 as a fixed table of LayoutKey entries, each pairing a key code with its name
 * and the characters typed without and with Shift. Keys are found by code or by name. Both lookups
 * scan the table in order through one helper and return a pointer into the static table, which
 * stays valid for the life of the program.
 */
#include "settings/KeyLayout.h"

#include "settings/VTKeys.h"

#include <algorithm>
#include <iterator>

namespace {

// Keys that type nothing have 0 in both character columns. The keypad digits and NumpadDecimal
// type only an unshifted character, so Shift gives 0 for them. Letter codes equal the uppercase
// ASCII letter, so 65 is "A" and types 'a' or 'A'.
constexpr LayoutKey kLayout0[] = {
    {VK_BACK, "Backspace", '\b', '\b'},
    {VK_TAB, "Tab", '\t', '\t'},
    {VK_RETURN, "Return", '\r', '\r'},
    {16, "Shift", 0, 0},
    {17, "Ctrl", 0, 0},
    {18, "Alt", 0, 0},
    {19, "Pause", 0, 0},
    {20, "CapsLock", 0, 0},
    {27, "Esc", '\x1b', '\x1b'},
    {32, "Space", ' ', ' '},
    {VK_PRIOR, "PageUp", 0, 0},
    {VK_NEXT, "PageDown", 0, 0},
    {VK_END, "End", 0, 0},
    {VK_HOME, "Home", 0, 0},
    {VK_LEFT, "Left", 0, 0},
    {VK_UP, "Up", 0, 0},
    {VK_RIGHT, "Right", 0, 0},
    {VK_DOWN, "Down", 0, 0},
    {VK_NUMPAD_ENTER, "NumpadEnter", '\r', '\r'},
    {44, "PrintScreen", 0, 0},
    {VK_INSERT, "Insert", 0, 0},
    {VK_DELETE, "Delete", 0, 0},
    {48, "0", '0', ')'},
    {49, "1", '1', '!'},
    {50, "2", '2', '@'},
    {51, "3", '3', '#'},
    {52, "4", '4', '$'},
    {53, "5", '5', '%'},
    {54, "6", '6', '^'},
    {55, "7", '7', '&'},
    {56, "8", '8', '*'},
    {57, "9", '9', '('},
    {65, "A", 'a', 'A'},
    {66, "B", 'b', 'B'},
    {67, "C", 'c', 'C'},
    {68, "D", 'd', 'D'},
    {69, "E", 'e', 'E'},
    {70, "F", 'f', 'F'},
    {71, "G", 'g', 'G'},
    {72, "H", 'h', 'H'},
    {73, "I", 'i', 'I'},
    {74, "J", 'j', 'J'},
    {75, "K", 'k', 'K'},
    {76, "L", 'l', 'L'},
    {77, "M", 'm', 'M'},
    {78, "N", 'n', 'N'},
    {79, "O", 'o', 'O'},
    {80, "P", 'p', 'P'},
    {81, "Q", 'q', 'Q'},
    {82, "R", 'r', 'R'},
    {83, "S", 's', 'S'},
    {84, "T", 't', 'T'},
    {85, "U", 'u', 'U'},
    {86, "V", 'v', 'V'},
    {87, "W", 'w', 'W'},
    {88, "X", 'x', 'X'},
    {89, "Y", 'y', 'Y'},
    {90, "Z", 'z', 'Z'},
    {96, "Numpad0", '0', 0},
    {97, "Numpad1", '1', 0},
    {98, "Numpad2", '2', 0},
    {99, "Numpad3", '3', 0},
    {100, "Numpad4", '4', 0},
    {101, "Numpad5", '5', 0},
    {102, "Numpad6", '6', 0},
    {103, "Numpad7", '7', 0},
    {104, "Numpad8", '8', 0},
    {105, "Numpad9", '9', 0},
    {VK_MULTIPLY, "NumpadMultiply", '*', '*'},
    {VK_ADD, "NumpadAdd", '+', '+'},
    {VK_SUBTRACT, "NumpadSubtract", '-', '-'},
    {VK_DECIMAL, "NumpadDecimal", '.', 0},
    {VK_DIVIDE, "NumpadDivide", '/', '/'},
    {112, "F1", 0, 0},
    {113, "F2", 0, 0},
    {114, "F3", 0, 0},
    {115, "F4", 0, 0},
    {116, "F5", 0, 0},
    {117, "F6", 0, 0},
    {118, "F7", 0, 0},
    {119, "F8", 0, 0},
    {120, "F9", 0, 0},
    {121, "F10", 0, 0},
    {122, "F11", 0, 0},
    {123, "F12", 0, 0},
    {VK_NUMLOCK, "NumLock", 0, 0},
    {145, "ScrollLock", 0, 0},
    {186, ";", ';', ':'},
    {187, "=", '=', '+'},
    {188, ",", ',', '<'},
    {189, "-", '-', '_'},
    {190, ".", '.', '>'},
    {191, "/", '/', '?'},
    {192, "`", '`', '~'},
    {219, "[", '[', '{'},
    {220, "\\", '\\', '|'},
    {221, "]", ']', '}'},
    {222, "'", '\'', '"'},
};

// Returns the first entry the predicate accepts, or nullptr once the whole table has been scanned.
template <typename Predicate>
const LayoutKey* FindIf(Predicate predicate)
{
    const auto found = std::find_if(std::begin(kLayout0), std::end(kLayout0), predicate);
    return found == std::end(kLayout0) ? nullptr : found;
}

} // namespace

const LayoutKey* FindLayoutKey(int code)
{
    // Each code appears only once in the table, so the match is unique.
    return FindIf([code](const LayoutKey& key) { return key.code == code; });
}

const LayoutKey* FindLayoutKey(std::string_view name)
{
    // Names are compared through SameKeyName, and the first entry whose name matches is returned.
    return FindIf([name](const LayoutKey& key) { return SameKeyName(key.name, name); });
}
