#include "settings/VTKeys.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr std::array<std::string_view, VT_KEY_COUNT> kVtKeyNames = {
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
    "F11", "F12", "F13", "F14", "Help", "Do", "F17", "F18", "F19", "F20",
    "`", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=",
    "Tab",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "[", "]", ";", "'", "\\", "<", ",", ".", "/",
    "Space", "Backspace", "Return",
    "Ctrl", "Left Shift", "Caps Lock", "Right Shift", "Left Compose", "Left Alt", "Right Alt", "Right Compose",
    "Find", "Insert", "Remove", "Select", "Prev", "Next",
    "Up", "Left", "Down", "Right",
    "PF1", "PF2", "PF3", "PF4",
    "Numpad 0", "Numpad 1", "Numpad 2", "Numpad 3", "Numpad 4",
    "Numpad 5", "Numpad 6", "Numpad 7", "Numpad 8", "Numpad 9",
    "Subtract", "Numpad ,", "Decimal", "Enter",
};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string_view VtKeyName(int n)
{
    return n >= 1 && n <= VT_KEY_COUNT ? kVtKeyNames[n - 1] : std::string_view();
}

int FindVtKey(std::string_view name)
{
    const auto found = std::find_if(kVtKeyNames.begin(), kVtKeyNames.end(),
                                    [name](std::string_view label) { return SameKeyName(label, name); });
    return found == kVtKeyNames.end() ? 0 : static_cast<int>(std::distance(kVtKeyNames.begin(), found)) + 1;
}

bool SameKeyName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) == Lower(y); });
}
