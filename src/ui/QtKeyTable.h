#pragma once
// Qt key events in the terms of the keyboard encoder: a virtual-key code with the extended
// flag, and the modifier set.

#include <Qt>

#include <cstdint>

struct VirtualKeyPress {
    int virtualKey = 0;   // 0: no key of the built-in layout
    uint32_t flags = 0;   // CKeyboard::KF_EXTENDED for the editing block, arrows, keypad Enter and Divide
};

// The key that Qt reports as `key`, from the keypad when `keypad`. Keypad keys give the
// codes of the Num Lock state they were typed in (digits 96..105, or the editing codes
// without the extended flag), as the keyboard encoder expects.
VirtualKeyPress VirtualKeyOf(int key, bool keypad);

// KEYMOD_ALT, KEYMOD_CTRL and KEYMOD_SHIFT of `modifiers`, and KEYMOD_CAPS when `capsLock`.
uint8_t KeyModifiersOf(Qt::KeyboardModifiers modifiers, bool capsLock);
