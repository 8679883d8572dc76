#pragma once
// A session's key map: what each PC key does, by its (identified) virtual-key code and the
// modifiers held. A table of 255 action codes answers keys pressed without modifier; an
// ordered list of definitions answers modified keys and keys whose action carries a text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Modifier set bits. Caps Lock travels with a key press but takes no part in lookups.
enum : uint8_t {
    KEYMOD_NONE = 0,
    KEYMOD_ALT = 1,
    KEYMOD_CTRL = 2,
    KEYMOD_SHIFT = 4,
    KEYMOD_CAPS = 8,
    KEYMOD_LOOKUP_MASK = KEYMOD_ALT | KEYMOD_CTRL | KEYMOD_SHIFT,
};

// Action codes. 1..108 are the VT key numbers (settings/VTKeys.h); codes from
// KEYACT_FIRST_TEXT up carry a text.
enum : uint8_t {
    KEYACT_NONE = 0,            // not mapped: the key takes the character path
    KEYACT_FIRST_TEXT = 240,    // 240..251: the text is sent
    KEYACT_SCRIPT_FILE = 252,   // the text names a script file to run
    KEYACT_SCRIPT_TEXT = 253,   // the text is a script to run
    KEYACT_MENU = 254,          // the text is a menu path ("Window: Hold Screen")
    KEYACT_SEND = 255,          // the text is sent to the host
};

struct KeyDefinition {
    uint8_t virtualKey = 0;
    uint8_t modifiers = 0;   // Set stores bits 0-2 only
    uint8_t action = 0;
    std::string text;        // bytes as sent, not in the key-string notation
    bool operator==(const KeyDefinition&) const = default;
};

// A lookup's answer. The text is empty for codes below KEYACT_FIRST_TEXT.
struct KeyAction {
    uint8_t action = KEYACT_NONE;
    std::string text;
    bool operator==(const KeyAction&) const = default;
};

class CKeyMap {
public:
    static constexpr int kTableSize = 255;

    // The built-in presets, by index; 0 is the default map alone.
    enum Preset : int { PRESET_VT420, PRESET_SCO, PRESET_LINUX, PRESET_AT386, PRESET_WYSE60, PRESET_COUNT };
    static std::string_view PresetName(int preset);   // "VT420/320/220 Keyboard", ...
    static int FindPreset(std::string_view name);     // case-insensitive; -1 when unknown

    CKeyMap();   // the default map

    void LoadDefault();
    // The default map with the preset's entries applied; an unknown index gives the default.
    void LoadPreset(int preset);
    // No table entries, no definitions.
    void Clear();

    // `modifiers` beyond bits 0-2 are ignored; codes outside 1..255 give KEYACT_NONE.
    KeyAction Lookup(int virtualKey, uint8_t modifiers) const;
    // Set a key to a VT key or another code without text.
    void Set(int virtualKey, uint8_t modifiers, uint8_t action);
    // Set a key to a code with a text.
    void Set(int virtualKey, uint8_t modifiers, uint8_t action, std::string_view text);
    void Remove(int virtualKey, uint8_t modifiers);

    struct DefinedSets {
        bool plain = false;      // the table entry is set, or a definition without modifier exists
        bool modified = false;   // a definition with a modifier exists
        bool operator==(const DefinedSets&) const = default;
    };
    DefinedSets DefinedModifierSets(int virtualKey) const;

    // Copying copies the table and every definition; comparison compares both, in order.
    bool operator==(const CKeyMap&) const = default;

    // Raw access, as a session file stores the map: entry v-1 is key v without modifier.
    const std::array<uint8_t, kTableSize>& Table() const { return m_table; }
    const std::vector<KeyDefinition>& Definitions() const { return m_definitions; }
    void SetTableEntry(int virtualKey, uint8_t action);   // codes outside 1..255 are ignored
    void AppendDefinition(const KeyDefinition& definition);

private:
    KeyDefinition* FindDefinition(int virtualKey, uint8_t modifiers);
    const KeyDefinition* FindDefinition(int virtualKey, uint8_t modifiers) const;
    void SetDefinition(int virtualKey, uint8_t modifiers, uint8_t action, std::string_view text);

    std::array<uint8_t, kTableSize> m_table{};
    std::vector<KeyDefinition> m_definitions;
};
