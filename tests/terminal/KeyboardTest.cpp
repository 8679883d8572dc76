// The keyboard encoder: key identification, the VT keys' bytes in every mode, key presses
// through the key map, the character path, Num Lock and the margin bell.

#include "TerminalFixture.h"
#include "cli/CRecordingKeyboardHost.h"
#include "settings/CKeyMap.h"
#include "terminal/CKeyboard.h"
#include "settings/VTKeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Tests the keyboard encoder through a fixture that owns the settings and a terminal, plus a key
// map and a recording host. KeyDown takes a virtual key, flags and modifiers, and the host records
// what came out: Sent() holds the bytes and Requests() holds named requests such as "menu …",
// "beep" or "numlock". Most tests are tables: set the modes by feeding host sequences or settings,
// clear the host, press, then compare. EncodeVtKey is also checked on its own against a table for
// every mode combination. The Num Lock tests show that the keyboard keeps its own lock state,
// which it toggles and can ask the host to press.
constexpr uint8_t ALT = KEYMOD_ALT;
constexpr uint8_t CTRL = KEYMOD_CTRL;
constexpr uint8_t SHIFT = KEYMOD_SHIFT;
constexpr uint8_t CAPS = KEYMOD_CAPS;
// The extended flag is what tells the arrows and the editing block apart from the keypad keys that
// share their codes.
constexpr uint32_t EXT = CKeyboard::KF_EXTENDED;

// keyMap and keyHost are declared before keyboard, so they are built before it takes references to
// them; settings and terminal come from the TerminalFixture base, which is built before any
// member.
struct KeyboardTest : ::testing::Test, TerminalFixture {
    // What one key press sends.
    std::string Press(int virtualKey, uint32_t flags = 0, uint8_t modifiers = 0)
    {
        // Clearing first means Sent() and Requests() hold only what this press produced.
        keyHost.Clear();
        keyboard.KeyDown(virtualKey, flags, modifiers);
        return keyHost.Sent();
    }

    CKeyMap keyMap;
    CRecordingKeyboardHost keyHost;
    CKeyboard keyboard{settings, keyMap, *terminal, keyHost};
};

// Shows bytes readably in failure messages.
std::string Shown(const std::string& bytes)
{
    // Shows the bytes in the same key-string notation that Feed's input uses, so control bytes are
    // readable in the output.
    return EncodeKeyString(bytes);
}

// Without the extended flag, Clear (12) and the editing and arrow codes 33..46 become keypad codes
// 96..110, the Num Lock off case; for example Home (36) becomes 103, keypad 7. With the flag,
// keypad codes map to editing codes and Enter 13 becomes 43. Codes above 255 or below 0 give 0.
TEST(KeyIdentification, NumericPadAndEditingKeysAreToldApart)
{
    struct Case {
        int virtualKey;
        uint32_t flags;
        int identified;
    };
    const Case cases[] = {
        // keypad with Num Lock off
        {12, 0, 101}, {33, 0, 105}, {34, 0, 99}, {35, 0, 97}, {36, 0, 103}, {37, 0, 100},
        {38, 0, 104}, {39, 0, 102}, {40, 0, 98}, {45, 0, 96}, {46, 0, 110},
        // the editing block and the arrows
        {33, EXT, 33}, {34, EXT, 34}, {35, EXT, 35}, {36, EXT, 36}, {37, EXT, 37},
        {38, EXT, 38}, {39, EXT, 39}, {40, EXT, 40}, {45, EXT, 45}, {46, EXT, 46},
        // keypad with Num Lock on, and keypad Enter
        {96, 0, 96}, {101, 0, 101}, {105, 0, 105}, {110, 0, 110}, {13, 0, 13}, {13, EXT, 43},
        // the step for extended keys applies to every code it names
        {96, EXT, 45}, {97, EXT, 35}, {98, EXT, 40}, {99, EXT, 34}, {100, EXT, 37}, {102, EXT, 39},
        {103, EXT, 36}, {104, EXT, 38}, {105, EXT, 33}, {110, EXT, 46},
        // codes that stay
        {8, 0, 8}, {9, 0, 9}, {16, 0, 16}, {20, 0, 20}, {27, 0, 27}, {32, 0, 32}, {48, 0, 48},
        {101, EXT, 101}, {111, EXT, 111}, {17, EXT, 17}, {144, EXT, 144}, {255, 0, 255},
        // no key
        {256, 0, 0}, {0x1FF, EXT, 0}, {-1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKeyboard::IdentifyKey(c.virtualKey, c.flags), c.identified) << c.virtualKey << " " << c.flags;
    // Codes that name no key give 0 whether or not the extended flag is set.
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 14, 15, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31, 41, 42, 43, 44, 47})
        for (uint32_t flags : {0u, EXT})
            EXPECT_EQ(CKeyboard::IdentifyKey(code, flags), 0) << code << " " << flags;
}

// Splits a string into one-byte strings, so a range of keys can list its expected bytes as one
// literal.
std::vector<std::string> EachCharacter(std::string_view characters)
{
    std::vector<std::string> result;
    for (char c : characters)
        result.emplace_back(1, c);
    return result;
}

// A setting id and the value it must have for a case to apply.
struct ModeValue {
    int setting;
    int32_t value;
};

// The bytes of keys first..last while every mode in `when` holds: one entry per key, or one
// entry for all of them.
struct EncodingCase {
    int first;
    int last;
    std::vector<ModeValue> when;
    std::vector<std::string> bytes;
};

// Keys 1..5 and 73..80 send nothing. Where a key appears in more than one case, the `when`
// conditions pick the case. For example, key 88 with CursorKeys 0 takes index 88 - 87 = 1, which
// is "\x1bOD".
const std::vector<EncodingCase>& EncodingCases()
{
    static const std::vector<EncodingCase> cases = {
        {1, 5, {}, {""}},
        {6, 20, {}, {"\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~",
                     "\x1b[25~", "\x1b[26~", "\x1b[28~", "\x1b[29~", "\x1b[31~", "\x1b[32~", "\x1b[33~",
                     "\x1b[34~"}},
        {21, 70, {}, EachCharacter("`1234567890-=\tabcdefghijklmnopqrstuvwxyz[];'\\<,./ ")},
        {71, 71, {{Setting::BackArrow, 1}}, {"\x7f"}},
        {71, 71, {{Setting::BackArrow, 0}}, {"\b"}},
        {72, 72, {{Setting::NewLine, 0}}, {"\r"}},
        {72, 72, {{Setting::NewLine, 1}}, {"\r\n"}},
        {73, 80, {}, {""}},
        {81, 86, {}, {"\x1b[1~", "\x1b[2~", "\x1b[3~", "\x1b[4~", "\x1b[5~", "\x1b[6~"}},
        {87, 90, {{Setting::CursorKeys, 1}}, {"\x1b[A", "\x1b[D", "\x1b[B", "\x1b[C"}},
        {87, 90, {{Setting::CursorKeys, 0}}, {"\x1bOA", "\x1bOD", "\x1bOB", "\x1bOC"}},
        {91, 94, {}, {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS"}},
        {95, 107, {{Setting::NumericKeypad, 1}}, EachCharacter("0123456789-,.")},
        {95, 107, {{Setting::NumericKeypad, 0}}, {"\x1bOp", "\x1bOq", "\x1bOr", "\x1bOs", "\x1bOt", "\x1bOu", "\x1bOv",
                                                  "\x1bOw", "\x1bOx", "\x1bOy", "\x1bOm", "\x1bOl", "\x1bOn"}},
        {108, 108, {{Setting::NumericKeypad, 0}}, {"\x1bOM"}},
        {108, 108, {{Setting::NumericKeypad, 1}, {Setting::NewLine, 0}}, {"\r"}},
        {108, 108, {{Setting::NumericKeypad, 1}, {Setting::NewLine, 1}}, {"\r\n"}},
    };
    return cases;
}

// all_of over an empty `when` is true, so a case with no conditions applies in every mode. A
// single bytes entry is shared by the whole range; otherwise entry n - first is used. Returns
// nullptr when no case matches.
const std::string* ExpectedBytes(const CSettings& settings, int n)
{
    for (const EncodingCase& c : EncodingCases()) {
        const bool holds = std::all_of(c.when.begin(), c.when.end(),
                                       [&settings](const ModeValue& m) { return settings.GetInt(m.setting) == m.value; });
        if (n >= c.first && n <= c.last && holds)
            return &c.bytes[c.bytes.size() == 1 ? 0 : n - c.first];
    }
    return nullptr;
}

// Each bit of `combination` sets one mode in the order of `modes`; for example 5 (binary 0101)
// sets CursorKeys 1, NumericKeypad 0, NewLine 1 and BackArrow 0.
TEST_F(KeyboardTest, EveryVtKeyInEveryModeCombination)
{
    const int modes[] = {Setting::CursorKeys, Setting::NumericKeypad, Setting::NewLine, Setting::BackArrow};
    for (int combination = 0; combination < 16; ++combination) {
        for (int bit = 0; bit < 4; ++bit)
            settings.SetInt(modes[bit], (combination >> bit) & 1);
        SCOPED_TRACE("CursorKeys, NumericKeypad, NewLine, BackArrow = " + std::to_string(combination & 1) + ", "
                     + std::to_string((combination >> 1) & 1) + ", " + std::to_string((combination >> 2) & 1) + ", "
                     + std::to_string((combination >> 3) & 1));
        for (int n = 1; n <= VT_KEY_COUNT; ++n) {
            const std::string* expected = ExpectedBytes(settings, n);
            // Every key must be matched in every combination, so a gap in the table fails here
            // instead of passing silently.
            ASSERT_NE(expected, nullptr) << "no case for key " << n;
            EXPECT_EQ(Shown(keyboard.EncodeVtKey(n, 0)), Shown(*expected)) << VtKeyName(n);
        }
    }
    // Key numbers 0 and 109 lie outside the table and encode to nothing.
    EXPECT_EQ(keyboard.EncodeVtKey(0, 0), "");
    EXPECT_EQ(keyboard.EncodeVtKey(109, 0), "");
}

// Outside VT_GRAVE..VT_SPACE, every modifier value from 1 to 15 must give the same bytes as no
// modifier.
TEST_F(KeyboardTest, OnlyTheMainKeysHeedModifiers)
{
    for (int n = 1; n <= VT_KEY_COUNT; ++n) {
        if (n >= VT_GRAVE && n <= VT_SPACE)
            continue;
        for (uint8_t modifiers = 1; modifiers < 16; ++modifiers)
            EXPECT_EQ(keyboard.EncodeVtKey(n, modifiers), keyboard.EncodeVtKey(n, 0)) << VtKeyName(n) << " " << int(modifiers);
    }
}

TEST_F(KeyboardTest, MainKeysWithShiftCapsLockAndCtrl)
{
    // 0xFF marks "no byte" because a zero byte is a real expected result: Shift on Tab and on
    // Space sends NUL.
    constexpr char kNothing = '\xff';   // the key sends no byte
    // Ctrl sends nothing for the 14 keys from grave to Tab, sends 0x01..0x1A for a..z, and sends
    // nothing for the last 10 keys.
    const std::string ctrl = std::string(14, kNothing) + "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d"
                             "\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a" + std::string(10, kNothing);
    const std::string nothing(50, kNothing);
    struct Case {
        uint8_t modifiers;
        std::string characters;   // keys 21..70 in order
    };
    // The Shift rows give an explicit length of 50 so the embedded NULs are kept and don't end the
    // string.
    const Case cases[] = {
        {0, "`1234567890-=\tabcdefghijklmnopqrstuvwxyz[];'\\<,./ "},
        {SHIFT, std::string("~!@#$%^&*()_+\0ABCDEFGHIJKLMNOPQRSTUVWXYZ{}:\"|><>?\0", 50)},
        {CAPS, "`1234567890-=\tABCDEFGHIJKLMNOPQRSTUVWXYZ[];'\\<,./ "},
        {SHIFT | CAPS, std::string("~!@#$%^&*()_+\0abcdefghijklmnopqrstuvwxyz{}:\"|><>?\0", 50)},
        {CTRL, ctrl},
        {CTRL | CAPS, ctrl},
        {ALT, nothing},
        {ALT | SHIFT, nothing},
        {ALT | CTRL, nothing},
        {CTRL | SHIFT, nothing},
        {ALT | CTRL | SHIFT | CAPS, nothing},
    };
    for (const Case& c : cases) {
        // Each row must cover exactly keys 21..70, one character per key.
        ASSERT_EQ(c.characters.size(), 50u);
        for (int n = VT_GRAVE; n <= VT_SPACE; ++n) {
            const char expected = c.characters[n - VT_GRAVE];
            EXPECT_EQ(Shown(keyboard.EncodeVtKey(n, c.modifiers)), Shown(expected == kNothing ? "" : std::string(1, expected)))
                << VtKeyName(n) << " modifiers " << int(c.modifiers);
        }
    }
}

// Modes set by one case's received string stay set for the cases after it, because the terminal is
// never reset in the loop. The order of the table therefore matters; for example, "keypad Enter"
// first sends ESC > to undo the ESC = from earlier. Shift on F2..F10 gives F12..F20, F1 and F5
// send nothing, and none of these keys makes a host request.
TEST_F(KeyboardTest, PcKeysWithTheDefaultMapFollowTheHostsModes)
{
    struct Case {
        const char* what;
        const char* received;   // from the host first, in the key-string notation
        int virtualKey;
        uint32_t flags;
        uint8_t modifiers;
        std::string sent;
    };
    const Case cases[] = {
        {"Up", "", 38, EXT, 0, "\x1b[A"},
        {"Up after CSI ? 1 h", "<CSI>?1h", 38, EXT, 0, "\x1bOA"},
        {"Up after CSI ? 1 l", "<CSI>?1l", 38, EXT, 0, "\x1b[A"},
        {"keypad 5", "", 101, 0, 0, "5"},
        {"keypad 5 with Num Lock off", "", 12, 0, 0, "5"},
        {"keypad 5 after ESC =", "<ESC>=", 101, 0, 0, "\x1bOu"},
        {"keypad 5 after ESC =, Num Lock off", "<ESC>=", 12, 0, 0, "\x1bOu"},
        {"keypad Enter", "<ESC>>", 13, EXT, 0, "\r\n"},
        {"keypad Enter without new line mode", "<CSI>20l", 13, EXT, 0, "\r"},
        {"keypad Enter after ESC =", "<ESC>=", 13, EXT, 0, "\x1bOM"},
        {"Return after ESC =", "", 13, 0, 0, "\r"},
        {"Return in new line mode", "<CSI>20h", 13, 0, 0, "\r\n"},
        {"Home is Find", "", 36, EXT, 0, "\x1b[1~"},
        {"keypad 7 with Num Lock off", "<ESC>>", 36, 0, 0, "7"},
        {"Page Up is Prev", "", 33, EXT, 0, "\x1b[5~"},
        {"Delete is Remove", "", 46, EXT, 0, "\x1b[3~"},
        {"keypad divide is PF2", "", 111, EXT, 0, "\x1bOQ"},
        {"Num Lock is PF1", "", 144, EXT, 0, "\x1bOP"},
        {"Backspace", "", 8, 0, 0, "\x7f"},
        {"Backspace after CSI ? 67 h", "<CSI>?67h", 8, 0, 0, "\b"},
        {"Shift+F2 is F12", "", 113, 0, SHIFT, "\x1b[24~"},
        {"Shift+F10 is F20", "", 121, 0, SHIFT, "\x1b[34~"},
        {"F6", "", 117, 0, 0, "\x1b[17~"},
        {"F1 is local", "", 112, 0, 0, ""},
        {"F5 is local", "", 116, 0, 0, ""},
        {"Ctrl+pad add is Subtract", "<ESC>=", 107, 0, CTRL, "\x1bOm"},
    };
    for (const Case& c : cases) {
        Feed(c.received);
        EXPECT_EQ(Shown(Press(c.virtualKey, c.flags, c.modifiers)), Shown(c.sent)) << c.what;
        EXPECT_TRUE(keyHost.Requests().empty()) << c.what;
    }
}

// KeyDown returns the action it found. Send and unknown codes with text send that text. Menu and
// script actions become host requests with their own prefix. A code with no text, such as 87,
// sends that VT key: Up with the default cursor mode gives "\x1b[A". Code 150 yields KEYACT_NONE.
TEST_F(KeyboardTest, EachKeyMapActionIsCarriedOut)
{
    keyMap.Set('T', 0, KEYACT_SEND, "ls -l\r");
    keyMap.Set('M', CTRL, KEYACT_MENU, "Window: Hold Screen");
    keyMap.Set('S', ALT, KEYACT_SCRIPT_TEXT, "term.Send(\"x\");");
    keyMap.Set('F', ALT | SHIFT, KEYACT_SCRIPT_FILE, "/tmp/a.bts");
    keyMap.Set('G', CTRL, 245, "text of another code");
    keyMap.Set('E', SHIFT, 87);
    keyMap.Set('U', 0, 150);   // no action has this code
    struct Case {
        int virtualKey;
        uint8_t modifiers;
        KeyAction result;
        std::string sent;
        std::vector<std::string> requests;
    };
    // 'T' is mapped without modifiers yet matches with Caps Lock on, while 'E' without its Shift
    // finds no mapping.
    const Case cases[] = {
        {'T', CAPS, {KEYACT_SEND, "ls -l\r"}, "ls -l\r", {}},
        {'M', CTRL, {KEYACT_MENU, "Window: Hold Screen"}, "", {"menu Window: Hold Screen"}},
        {'S', ALT, {KEYACT_SCRIPT_TEXT, "term.Send(\"x\");"}, "", {"script term.Send(\"x\");"}},
        {'F', ALT | SHIFT, {KEYACT_SCRIPT_FILE, "/tmp/a.bts"}, "", {"script-file /tmp/a.bts"}},
        {'G', CTRL, {245, "text of another code"}, "text of another code", {}},
        {'E', SHIFT, {87, ""}, "\x1b[A", {}},
        {'U', 0, {KEYACT_NONE, ""}, "", {}},
        {'E', 0, {KEYACT_NONE, ""}, "", {}},
    };
    for (const Case& c : cases) {
        keyHost.Clear();
        const std::optional<KeyAction> result = keyboard.KeyDown(c.virtualKey, 0, c.modifiers);
        ASSERT_TRUE(result.has_value()) << char(c.virtualKey);
        EXPECT_EQ(*result, c.result) << char(c.virtualKey);
        EXPECT_EQ(keyHost.Sent(), c.sent) << char(c.virtualKey);
        EXPECT_EQ(keyHost.Requests(), c.requests) << char(c.virtualKey);
    }
}

// An unmapped key's KeyDown sends nothing; the bytes then given to Character pass through the
// current character set. With ESC ( K, 0xE4 comes out as '{', and ESC ( B goes back to taking
// bytes as they are.
TEST_F(KeyboardTest, UnmappedKeysSendTheirCharacterThroughTheCharacterSets)
{
    struct Case {
        const char* what;
        const char* received;
        int virtualKey;
        std::vector<uint8_t> characters;   // what the platform produces, in the ANSI code page
        std::string sent;
    };
    const Case cases[] = {
        {"a letter", "", 'A', {'a'}, "a"},
        {"each character the key produces", "", 222, {'\'', 'e'}, "'e"},
        {"Latin-1 through GR", "", 'E', {0xE9}, "\xe9"},
        {"German national set: a umlaut is {", "<ESC>(K", 222, {0xE4}, "{"},
        {"a byte the code page does not define is taken as it is", "<ESC>(B", 'X', {0x81}, "\x81"},
        {"a mapped key sends its own bytes only", "", 38, {'x'}, "\x1b[A"},
    };
    for (const Case& c : cases) {
        Feed(c.received);
        keyHost.Clear();
        // Only code 38 needs the extended flag, so that it is Up and not keypad 8.
        keyboard.KeyDown(c.virtualKey, c.virtualKey == 38 ? EXT : 0, 0);
        for (uint8_t ch : c.characters)
            keyboard.Character(ch);
        EXPECT_EQ(Shown(keyHost.Sent()), Shown(c.sent)) << c.what;
    }
}

// Each case starts with NumericKeypad 1 and the lock on. With the setting on and no modifiers, the
// press is consumed: KeyDown returns no value, the keypad switches to application mode and nothing
// is sent. With Shift or Caps Lock, or with the setting off, the key map decides: by default it
// sends PF1, and Shift+Num Lock sends nothing. In every case the keyboard's own lock flips off.
TEST_F(KeyboardTest, NumLockSwitchesTheKeypadWhenTheSettingAsks)
{
    struct Case {
        const char* what;
        int32_t numLockSetting;
        uint8_t modifiers;
        bool numericAfter;   // "NumericKeypad" after the press; it starts at 1, Num Lock on
        bool consumed;
        std::string sent;
    };
    const Case cases[] = {
        {"Num Lock alone", 1, 0, false, true, ""},
        {"with Shift the key map is asked", 1, SHIFT, true, false, ""},
        {"with Caps Lock on the key map is asked", 1, CAPS, true, false, "\x1bOP"},
        {"setting off: PF1", 0, 0, true, false, "\x1bOP"},
    };
    for (const Case& c : cases) {
        settings.SetInt(Setting::NumLock, c.numLockSetting);
        settings.SetInt(Setting::NumericKeypad, 1);
        keyboard.SetNumLockState(true);
        keyHost.Clear();
        const std::optional<KeyAction> result = keyboard.KeyDown(144, EXT, c.modifiers);
        EXPECT_EQ(!result.has_value(), c.consumed) << c.what;
        EXPECT_FALSE(keyboard.NumLockState()) << c.what;   // the keyboard toggled its lock
        EXPECT_EQ(settings.GetInt(Setting::NumericKeypad), c.numericAfter ? 1 : 0) << c.what;
        EXPECT_EQ(Shown(keyHost.Sent()), Shown(c.sent)) << c.what;
    }
}

// The first press turns the lock off and switches to application mode, so keypad 5 sends "\x1bOu".
// The second press turns it back on and returns to numeric mode, where keypad 5 sends "5".
TEST_F(KeyboardTest, NumLockPressesAlternateTheKeypadModes)
{
    settings.SetInt(Setting::NumLock, 1);
    keyboard.SetNumLockState(true);
    EXPECT_EQ(Press(144, EXT), "");
    EXPECT_EQ(Press(101), "\x1bOu");
    EXPECT_EQ(Press(144, EXT), "");
    EXPECT_EQ(Press(101), "5");
}

// With the setting on, the keyboard asks the host for "numlock" and flips its own state only when
// the lock disagrees with the keypad mode, that is lock on with NumericKeypad 0 or lock off with
// 1. With the setting off it never asks.
TEST_F(KeyboardTest, SynchronisingMakesTheKeyboardFollowTheKeypadMode)
{
    struct Case {
        int32_t numLockSetting;
        int32_t numericKeypad;
        bool numLockOn;
        bool pressed;
    };
    const Case cases[] = {
        {1, 0, true, true},
        {1, 1, false, true},
        {1, 1, true, false},
        {1, 0, false, false},
        {0, 0, true, false},
        {0, 1, false, false},
    };
    for (const Case& c : cases) {
        settings.SetInt(Setting::NumLock, c.numLockSetting);
        settings.SetInt(Setting::NumericKeypad, c.numericKeypad);
        keyboard.SetNumLockState(c.numLockOn);
        keyHost.Clear();
        keyboard.SynchroniseNumLock();
        const std::string what = std::to_string(c.numLockSetting) + " " + std::to_string(c.numericKeypad) + " "
                                 + std::to_string(c.numLockOn);
        EXPECT_EQ(keyHost.Requests(), c.pressed ? std::vector<std::string>{"numlock"} : std::vector<std::string>{})
            << what;
        EXPECT_EQ(keyboard.NumLockState(), c.pressed ? !c.numLockOn : c.numLockOn) << what;
    }
}

// A "beep" request comes only when the setting is on, the press sends exactly one printable byte,
// and the cursor is seven columns before the right margin. That is column 73 for the first cases,
// and column 53 once CSI 1;60 s sets the right margin to 60. DEL, two-byte text and escape
// sequences never sound it.
TEST_F(KeyboardTest, MarginBellForOnePrintableByteSevenColumnsBeforeTheRightMargin)
{
    keyMap.Set('X', 0, KEYACT_SEND, "x");
    keyMap.Set('D', 0, KEYACT_SEND, "\x7f");
    keyMap.Set('W', 0, KEYACT_SEND, "xy");
    keyMap.Set('S', 0, VT_SPACE);
    struct Case {
        const char* what;
        int32_t marginBell;
        const char* received;   // places the cursor
        int virtualKey;
        uint32_t flags;
        bool bell;
    };
    const Case cases[] = {
        {"one-character text", 1, "<CSI>1;73H", 'X', 0, true},
        {"keypad digit", 1, "<CSI>1;73H", 101, 0, true},
        {"Space", 1, "<CSI>1;73H", 'S', 0, true},
        {"setting off", 0, "<CSI>1;73H", 'X', 0, false},
        {"one column early", 1, "<CSI>1;72H", 'X', 0, false},
        {"one column late", 1, "<CSI>1;74H", 'X', 0, false},
        {"DEL", 1, "<CSI>1;73H", 'D', 0, false},
        {"two characters", 1, "<CSI>1;73H", 'W', 0, false},
        {"escape sequence", 1, "<CSI>1;73H", 38, EXT, false},
        {"the right margin, not the last column", 1, "<CSI>1;60s<CSI>1;53H", 'X', 0, true},
    };
    for (const Case& c : cases) {
        settings.SetInt(Setting::MarginBell, c.marginBell);
        // Resetting before each case means the cursor and margins start from a known state,
        // whatever the case before set.
        terminal->Reset(false);
        Feed(c.received);
        Press(c.virtualKey, c.flags);
        EXPECT_EQ(keyHost.Requests(), c.bell ? std::vector<std::string>{"beep"} : std::vector<std::string>{}) << c.what;
    }
}

// The key itself is unmapped and sends nothing; the 'a' arrives through Character at column 73,
// where a key-map send would have rung the bell, yet no request is made.
TEST_F(KeyboardTest, TheCharacterPathNeverSoundsTheMarginBell)
{
    settings.SetInt(Setting::MarginBell, 1);
    Feed("<CSI>1;73H");
    Press('A');
    keyboard.Character('a');
    EXPECT_EQ(keyHost.Sent(), "a");
    EXPECT_TRUE(keyHost.Requests().empty());
}

} // namespace
