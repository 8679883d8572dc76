/*
 * Turns a Qt key and its modifier flags into the keyboard encoder's terms using constant tables
 * only. VirtualKeyOf first searches the explicit rows, then the ranges, and returns the first
 * match whose pad fits. A key found in neither gives the empty press, which means no key of the
 * built-in layout. KeyModifiersOf is independent of the key lookup.
 */
#include "ui/QtKeyTable.h"

#include "settings/CKeyMap.h"
#include "settings/KeyLayout.h"
#include "terminal/CKeyboard.h"

#include <algorithm>
#include <iterator>

namespace {

// Which source a row applies to: Main only off the keypad, Keypad only on it, Either in both
// cases.
enum class Pad : uint8_t { Main, Keypad, Either };

// One Qt key from one pad, the code it gives, and whether that code carries the extended flag.
struct KeyRow {
    int qtKey;
    Pad pad;
    int virtualKey;
    bool extended;
};

// Short name for the flag that rows marked extended return in VirtualKeyPress::flags.
constexpr uint32_t E = CKeyboard::KF_EXTENDED;

// Keys whose code does not follow from a range below. Shifted symbols name the key that
// types them on the U.S. layout.
constexpr KeyRow kKeys[] = {
    {Qt::Key_Backspace, Pad::Either, VK_BACK, false},
    {Qt::Key_Tab, Pad::Either, VK_TAB, false},
    {Qt::Key_Backtab, Pad::Either, VK_TAB, false},
    {Qt::Key_Clear, Pad::Either, VK_CLEAR, false},
    {Qt::Key_Return, Pad::Either, VK_RETURN, false},
    {Qt::Key_Enter, Pad::Either, VK_RETURN, true},
    {Qt::Key_Shift, Pad::Either, 16, false},
    {Qt::Key_Control, Pad::Either, 17, false},
    {Qt::Key_Alt, Pad::Either, 18, false},
    {Qt::Key_Pause, Pad::Either, 19, false},
    {Qt::Key_CapsLock, Pad::Either, 20, false},
    {Qt::Key_Escape, Pad::Either, 27, false},
    {Qt::Key_Space, Pad::Either, 32, false},
    {Qt::Key_PageUp, Pad::Main, VK_PRIOR, true},
    {Qt::Key_PageDown, Pad::Main, VK_NEXT, true},
    {Qt::Key_End, Pad::Main, VK_END, true},
    {Qt::Key_Home, Pad::Main, VK_HOME, true},
    {Qt::Key_Left, Pad::Main, VK_LEFT, true},
    {Qt::Key_Up, Pad::Main, VK_UP, true},
    {Qt::Key_Right, Pad::Main, VK_RIGHT, true},
    {Qt::Key_Down, Pad::Main, VK_DOWN, true},
    {Qt::Key_Insert, Pad::Main, VK_INSERT, true},
    {Qt::Key_Delete, Pad::Main, VK_DELETE, true},
    {Qt::Key_PageUp, Pad::Keypad, VK_PRIOR, false},
    {Qt::Key_PageDown, Pad::Keypad, VK_NEXT, false},
    {Qt::Key_End, Pad::Keypad, VK_END, false},
    {Qt::Key_Home, Pad::Keypad, VK_HOME, false},
    {Qt::Key_Left, Pad::Keypad, VK_LEFT, false},
    {Qt::Key_Up, Pad::Keypad, VK_UP, false},
    {Qt::Key_Right, Pad::Keypad, VK_RIGHT, false},
    {Qt::Key_Down, Pad::Keypad, VK_DOWN, false},
    {Qt::Key_Insert, Pad::Keypad, VK_INSERT, false},
    {Qt::Key_Delete, Pad::Keypad, VK_DELETE, false},
    {Qt::Key_Asterisk, Pad::Keypad, VK_MULTIPLY, false},
    {Qt::Key_Plus, Pad::Keypad, VK_ADD, false},
    {Qt::Key_Minus, Pad::Keypad, VK_SUBTRACT, false},
    {Qt::Key_Period, Pad::Keypad, VK_DECIMAL, false},
    {Qt::Key_Comma, Pad::Keypad, VK_DECIMAL, false},
    {Qt::Key_Slash, Pad::Keypad, VK_DIVIDE, true},
    {Qt::Key_NumLock, Pad::Either, VK_NUMLOCK, false},
    {Qt::Key_ScrollLock, Pad::Either, 145, false},
    {Qt::Key_ParenRight, Pad::Main, '0', false},
    {Qt::Key_Exclam, Pad::Main, '1', false},
    {Qt::Key_At, Pad::Main, '2', false},
    {Qt::Key_NumberSign, Pad::Main, '3', false},
    {Qt::Key_Dollar, Pad::Main, '4', false},
    {Qt::Key_Percent, Pad::Main, '5', false},
    {Qt::Key_AsciiCircum, Pad::Main, '6', false},
    {Qt::Key_Ampersand, Pad::Main, '7', false},
    {Qt::Key_Asterisk, Pad::Main, '8', false},
    {Qt::Key_ParenLeft, Pad::Main, '9', false},
    {Qt::Key_Semicolon, Pad::Main, 186, false},
    {Qt::Key_Colon, Pad::Main, 186, false},
    {Qt::Key_Equal, Pad::Main, 187, false},
    {Qt::Key_Plus, Pad::Main, 187, false},
    {Qt::Key_Comma, Pad::Main, 188, false},
    {Qt::Key_Less, Pad::Main, 188, false},
    {Qt::Key_Minus, Pad::Main, 189, false},
    {Qt::Key_Underscore, Pad::Main, 189, false},
    {Qt::Key_Period, Pad::Main, 190, false},
    {Qt::Key_Greater, Pad::Main, 190, false},
    {Qt::Key_Slash, Pad::Main, 191, false},
    {Qt::Key_Question, Pad::Main, 191, false},
    {Qt::Key_QuoteLeft, Pad::Main, 192, false},
    {Qt::Key_AsciiTilde, Pad::Main, 192, false},
    {Qt::Key_BracketLeft, Pad::Main, 219, false},
    {Qt::Key_BraceLeft, Pad::Main, 219, false},
    {Qt::Key_Backslash, Pad::Main, 220, false},
    {Qt::Key_Bar, Pad::Main, 220, false},
    {Qt::Key_BracketRight, Pad::Main, 221, false},
    {Qt::Key_BraceRight, Pad::Main, 221, false},
    {Qt::Key_Apostrophe, Pad::Main, 222, false},
    {Qt::Key_QuoteDbl, Pad::Main, 222, false},
};

// Runs of keys whose codes follow Qt's order.
struct KeyRange {
    // First Qt key of the run.
    int firstQtKey;
    // Last Qt key of the run, inclusive.
    int lastQtKey;
    // Pad the run applies to.
    Pad pad;
    // Code given for firstQtKey; each later key adds its distance from firstQtKey.
    int firstVirtualKey;
};

// For example, Qt::Key_7 from the keypad gives VK_NUMPAD0 + 7. Qt::Key_F3 gives VK_F1 + 2.
// Qt::Key_7 off the keypad gives '7'.
constexpr KeyRange kRanges[] = {
    {Qt::Key_0, Qt::Key_9, Pad::Main, '0'},
    {Qt::Key_0, Qt::Key_9, Pad::Keypad, VK_NUMPAD0},
    {Qt::Key_A, Qt::Key_Z, Pad::Either, 'A'},
    {Qt::Key_F1, Qt::Key_F24, Pad::Either, VK_F1},
};

// Trace for a Main row with keypad true: (false) == true is false, so the row is skipped. A Keypad
// row with keypad false is skipped the same way.
bool PadMatches(Pad pad, bool keypad)
{
    return pad == Pad::Either || (pad == Pad::Keypad) == keypad;
}

} // namespace

// The explicit rows win over the ranges. For example, the keypad Qt::Key_Asterisk row gives
// VK_MULTIPLY before any range is tried.
VirtualKeyPress VirtualKeyOf(int key, bool keypad)
{
    // The same Qt key can appear in a Main row and a Keypad row with different codes. The pad test
    // picks between them: Qt::Key_Comma gives 188 off the keypad and VK_DECIMAL on it.
    const auto* row = std::find_if(std::begin(kKeys), std::end(kKeys), [key, keypad](const KeyRow& r) {
        return r.qtKey == key && PadMatches(r.pad, keypad);
    });
    // The extended flag comes only from the row. Range hits never carry it.
    if (row != std::end(kKeys))
        return {row->virtualKey, row->extended ? E : 0};
    // Ranges are searched only when no explicit row matched.
    const auto* range = std::find_if(std::begin(kRanges), std::end(kRanges), [key, keypad](const KeyRange& r) {
        return key >= r.firstQtKey && key <= r.lastQtKey && PadMatches(r.pad, keypad);
    });
    // Example: Qt::Key_F5 lies in the F1..F24 run, so the code is VK_F1 + (Key_F5 - Key_F1) =
    // VK_F1 + 4.
    if (range != std::end(kRanges))
        return {range->firstVirtualKey + key - range->firstQtKey, 0};
    // Neither table knows the key: virtualKey 0 and no flags.
    return {};
}

// Caps Lock comes from the caller, not from the Qt modifier set.
uint8_t KeyModifiersOf(Qt::KeyboardModifiers modifiers, bool capsLock)
{
    struct ModifierBit {
        Qt::KeyboardModifier qt;
        uint8_t bit;
    };
    static constexpr ModifierBit kBits[] = {
        {Qt::AltModifier, KEYMOD_ALT},
        {Qt::ControlModifier, KEYMOD_CTRL},
        {Qt::ShiftModifier, KEYMOD_SHIFT},
    };
    // Caps Lock is the starting bit. The loop only ORs further bits onto it.
    uint8_t bits = capsLock ? KEYMOD_CAPS : KEYMOD_NONE;
    // Only Alt, Control and Shift are mapped; any other Qt modifier is ignored. Example:
    // Ctrl+Shift with capsLock gives KEYMOD_CAPS | KEYMOD_CTRL | KEYMOD_SHIFT.
    for (const ModifierBit& b : kBits)
        if (modifiers & b.qt)
            bits |= b.bit;
    return bits;
}
