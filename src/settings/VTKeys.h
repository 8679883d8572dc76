#pragma once
// The keys of the emulated VT keyboard, numbered 1..108 and named by their key labels. The
// key map, the keyboard encoder and the graphic VT keyboard share these numbers.

#include <string_view>

enum VtKey : int {
    VT_F1 = 1,
    VT_F5 = 5,
    VT_F6 = 6,
    VT_F11 = 11,
    VT_F20 = 20,
    VT_GRAVE = 21,            // first of the main keys
    VT_A = 35,
    VT_Z = 60,
    VT_SPACE = 70,            // last of the main keys
    VT_BACKSPACE = 71,
    VT_RETURN = 72,
    VT_CTRL = 73,             // first of the modifier keys
    VT_RIGHT_COMPOSE = 80,    // last of the modifier keys
    VT_FIND = 81,
    VT_INSERT = 82,
    VT_REMOVE = 83,
    VT_SELECT = 84,
    VT_PREV = 85,
    VT_NEXT = 86,
    VT_UP = 87,
    VT_LEFT = 88,
    VT_DOWN = 89,
    VT_RIGHT = 90,
    VT_PF1 = 91,
    VT_PF2 = 92,
    VT_PF3 = 93,
    VT_PF4 = 94,
    VT_NUMPAD0 = 95,
    VT_NUMPAD5 = 100,
    VT_SUBTRACT = 105,
    VT_NUMPAD_COMMA = 106,
    VT_DECIMAL = 107,
    VT_ENTER = 108,
    VT_KEY_COUNT = 108,
};

// The label of VT key n ("F1", "Help", "Numpad 0", ...), or an empty view outside 1..108.
std::string_view VtKeyName(int n);

// The VT key labelled `name`, compared without regard to case; 0 when there is none.
int FindVtKey(std::string_view name);

// Key names compare without regard to (ASCII) case.
bool SameKeyName(std::string_view a, std::string_view b);
