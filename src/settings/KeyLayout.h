#pragma once
// PC keys: the virtual-key codes the program speaks, and the built-in keyboard layout 0,
// "U.S. 101 Key", which names the keys by the codes the key map uses for them (the codes
// after key identification: keypad Enter is 43, the keypad digits are 96..105 whatever the
// Num Lock state).

#include <string_view>

enum VirtualKey : int {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_CLEAR = 12,
    VK_RETURN = 13,
    VK_PRIOR = 33,   // Page Up
    VK_NEXT = 34,    // Page Down
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_NUMPAD_ENTER = 43,   // keypad Enter, as identified
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_NUMPAD0 = 96,
    VK_MULTIPLY = 106,
    VK_ADD = 107,
    VK_SUBTRACT = 109,
    VK_DECIMAL = 110,
    VK_DIVIDE = 111,
    VK_F1 = 112,
    VK_NUMLOCK = 144,
};

// A key of layout 0 and the characters it types without and with Shift (0: none).
struct LayoutKey {
    int code;
    std::string_view name;
    char unshifted;
    char shifted;
};

// The key of layout 0 with this code, or nullptr.
const LayoutKey* FindLayoutKey(int code);
// The key of layout 0 named `name` (compared without regard to case), or nullptr.
const LayoutKey* FindLayoutKey(std::string_view name);
