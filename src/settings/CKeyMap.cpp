/*
 * Builds a session's key map from compact run tables and answers which action a PC key with its
 * modifiers triggers. The default map expands two run lists: one fills the 255-entry table, the
 * other appends definitions. Each preset starts from the default and then sets or removes keys.
 * Lookup answers from the table for unmodified keys whose code is below KEYACT_FIRST_TEXT, and
 * from the first matching definition otherwise. Set and Remove keep an unmodified key's table
 * entry and its definition in step.
 */
#include "settings/CKeyMap.h"

#include "settings/KeyLayout.h"
#include "settings/VTKeys.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <utility>

namespace {

// `count` consecutive virtual-key codes from `firstKey` give consecutive VT keys from `firstVtKey`.
struct TableRun {
    int firstKey;
    int firstVtKey;
    int count = 1;
};

// Runs with a count expand to consecutive pairs: VK_NUMPAD0 with 10 maps keypad 0..9 to
// VT_NUMPAD0..VT_NUMPAD0+9, and VK_F1 with 12 maps F1..F12 to VT_F1..VT_F1+11.
constexpr TableRun kDefaultTable[] = {
    {VK_BACK, VT_BACKSPACE},
    {VK_CLEAR, VT_NUMPAD5},
    {VK_RETURN, VT_RETURN},
    {VK_PRIOR, VT_PREV},
    {VK_NEXT, VT_NEXT},
    {VK_END, VT_SELECT},
    {VK_HOME, VT_FIND},
    {VK_LEFT, VT_LEFT},
    {VK_UP, VT_UP},
    {VK_RIGHT, VT_RIGHT},
    {VK_DOWN, VT_DOWN},
    {VK_NUMPAD_ENTER, VT_ENTER},
    {VK_INSERT, VT_INSERT},
    {VK_DELETE, VT_REMOVE},
    {VK_NUMPAD0, VT_NUMPAD0, 10},
    {VK_MULTIPLY, VT_PF3},
    {VK_ADD, VT_NUMPAD_COMMA},
    {VK_SUBTRACT, VT_PF4},
    {VK_DECIMAL, VT_DECIMAL},
    {VK_DIVIDE, VT_PF2},
    {VK_F1, VT_F1, 12},
    {VK_NUMLOCK, VT_PF1},
};

// `count` consecutive keys from `firstKey`, with `modifiers`, get consecutive actions from
// `firstAction` and the text.
struct DefinitionRun {
    int firstKey;
    uint8_t modifiers;
    int firstAction;
    const char* text = "";
    int count = 1;
};

// The Shift run gives Shift+F1..Shift+F10 the actions VT_F11..VT_F11+9.
constexpr DefinitionRun kDefaultDefinitions[] = {
    {VK_ADD, KEYMOD_CTRL, VT_SUBTRACT},
    {VK_F1, KEYMOD_SHIFT, VT_F11, "", 10},
    // Consulted only while the table entry for F1 holds a code of KEYACT_FIRST_TEXT or more.
    {VK_F1, KEYMOD_NONE, KEYACT_MENU, "Window: Hold Screen"},
};

// A preset entry sets `count` consecutive keys from `firstKey` to send `text`, the byte at
// `countingByte` of the text growing by one from key to key; a null text removes the
// definition instead.
struct PresetEntry {
    // Example: kSco's {VK_F1, "\x1b" "[M", 12, 2} makes F1 send ESC [ M, F2 ESC [ N, and so on up
    // to F12 with ESC [ X; countingByte must index into the text.
    int firstKey;
    uint8_t modifiers;
    const char* text;
    int count = 1;
    size_t countingByte = 0;
};

struct PresetTable {
    std::string_view name;
    const PresetEntry* entries;
    size_t size;
};

// The texts spell ESC as "\x1b" "..." so that no following letter is read as a hex digit.
constexpr PresetEntry kSco[] = {
    {VK_F1, KEYMOD_NONE, "\x1b" "[M", 12, 2},
    {VK_F1, KEYMOD_SHIFT, "\x1b" "[Y", 2, 2},
    {VK_F1 + 2, KEYMOD_SHIFT, "\x1b" "[a", 10, 2},
    {VK_INSERT, KEYMOD_NONE, "\x1b" "[L"},
    {VK_HOME, KEYMOD_NONE, "\x1b" "[H"},
    {VK_PRIOR, KEYMOD_NONE, "\x1b" "[I"},
    {VK_DELETE, KEYMOD_NONE, "\b"},
    {VK_END, KEYMOD_NONE, "\x1b" "[F"},
    {VK_NEXT, KEYMOD_NONE, "\x1b" "[G"},
    {VK_NUMPAD0, KEYMOD_NONE, "\b"},
    {VK_NUMPAD0 + 1, KEYMOD_NONE, "\x1b" "[F"},
    {VK_NUMPAD0 + 2, KEYMOD_NONE, "\x1b" "[B"},
    {VK_NUMPAD0 + 3, KEYMOD_NONE, "\x1b" "[G"},
    {VK_NUMPAD0 + 4, KEYMOD_NONE, "\x1b" "[D"},
    {VK_NUMPAD0 + 5, KEYMOD_NONE, "\x1b" "[E"},
    {VK_NUMPAD0 + 6, KEYMOD_NONE, "\x1b" "[C"},
    {VK_NUMPAD0 + 7, KEYMOD_NONE, "\x1b" "[H"},
    {VK_NUMPAD0 + 8, KEYMOD_NONE, "\x1b" "[A"},
    {VK_NUMPAD0 + 9, KEYMOD_NONE, "\x1b" "[I"},
    {VK_ADD, KEYMOD_NONE, "+"},
    {VK_SUBTRACT, KEYMOD_NONE, "-"},
    {VK_MULTIPLY, KEYMOD_NONE, "*"},
    {VK_DIVIDE, KEYMOD_NONE, "/"},
    {VK_NUMLOCK, KEYMOD_NONE, nullptr},
    {VK_ADD, KEYMOD_CTRL, nullptr},
};

// F1..F5 send ESC [ [ A through ESC [ [ E, the byte at index 3 counting up.
constexpr PresetEntry kLinux[] = {
    {VK_F1, KEYMOD_NONE, "\x1b" "[[A", 5, 3},
    {VK_HOME, KEYMOD_NONE, "\x1b" "[1~"},
    {VK_INSERT, KEYMOD_NONE, "\x1b" "[2~"},
    {VK_DELETE, KEYMOD_NONE, "\x1b" "[3~"},
    {VK_PRIOR, KEYMOD_NONE, "\x1b" "[5~"},
    {VK_NEXT, KEYMOD_NONE, "\x1b" "[6~"},
};

constexpr PresetEntry kAt386[] = {
    {VK_TAB, KEYMOD_SHIFT, "\x1d"},
    {VK_BACK, KEYMOD_NONE, "\b"},
    {VK_F1, KEYMOD_NONE, "\x1b" "OP", 11, 2},
    {VK_F1 + 11, KEYMOD_NONE, "\x1b" "OA"},
    {VK_INSERT, KEYMOD_NONE, "\x1b" "[@"},
    {VK_HOME, KEYMOD_NONE, "\x1b" "[H"},
    {VK_PRIOR, KEYMOD_NONE, "\x1b" "[V"},
    {VK_DELETE, KEYMOD_NONE, "\x1b" "[P"},
    {VK_END, KEYMOD_NONE, "\x1b" "[Y"},
    {VK_NEXT, KEYMOD_NONE, "\x1b" "[U"},
};

// Byte 1 counts up, so F1..F12 run from '@' to 'K' and Shift+F1..Shift+F12 from '`' to 'k'.
constexpr PresetEntry kWyse60[] = {
    {VK_F1, KEYMOD_NONE, "\x01" "@\r", 12, 1},
    {VK_F1, KEYMOD_SHIFT, "\x01" "`\r", 12, 1},
};

// PRESET_VT420 has no entries, so loading it yields exactly the default map.
constexpr PresetTable kPresets[CKeyMap::PRESET_COUNT] = {
    {"VT420/320/220 Keyboard", nullptr, 0},
    {"SCO Console Keyboard", kSco, std::size(kSco)},
    {"Linux Console Keyboard", kLinux, std::size(kLinux)},
    {"AT386 Keyboard", kAt386, std::size(kAt386)},
    {"Wyse 60 Keyboard", kWyse60, std::size(kWyse60)},
};

// Table entry v-1 belongs to key v, so 0 and codes above 255 have no entry and are rejected by
// every caller.
bool InTable(int virtualKey)
{
    return virtualKey >= 1 && virtualKey <= CKeyMap::kTableSize;
}

} // namespace

std::string_view CKeyMap::PresetName(int preset)
{
    return preset >= 0 && preset < PRESET_COUNT ? kPresets[preset].name : std::string_view();
}

int CKeyMap::FindPreset(std::string_view name)
{
    // Returns the index of the first matching name in preset order.
    const auto found = std::find_if(std::begin(kPresets), std::end(kPresets),
                                    [name](const PresetTable& preset) { return SameKeyName(preset.name, name); });
    return found == std::end(kPresets) ? -1 : static_cast<int>(std::distance(std::begin(kPresets), found));
}

CKeyMap::CKeyMap()
{
    LoadDefault();
}

void CKeyMap::LoadDefault()
{
    // AppendDefinition never checks for duplicates, so without Clear a repeated load would stack a
    // second copy of every default definition.
    Clear();
    for (const TableRun& run : kDefaultTable)
        for (int k = 0; k < run.count; ++k)
            SetTableEntry(run.firstKey + k, static_cast<uint8_t>(run.firstVtKey + k));
    // Definitions keep this order; FindDefinition takes the first match, so order decides which
    // duplicate wins.
    for (const DefinitionRun& run : kDefaultDefinitions)
        for (int k = 0; k < run.count; ++k)
            AppendDefinition({static_cast<uint8_t>(run.firstKey + k), run.modifiers,
                              static_cast<uint8_t>(run.firstAction + k), run.text});
}

void CKeyMap::LoadPreset(int preset)
{
    LoadDefault();
    // An unknown index still leaves the defaults loaded above.
    if (preset < 0 || preset >= PRESET_COUNT)
        return;
    const PresetTable& table = kPresets[preset];
    for (const PresetEntry& entry : std::span(table.entries, table.size)) {
        // A null text undoes a default. SCO uses it to clear NumLock's VT_PF1 table entry and
        // erase the Ctrl+Add definition.
        if (!entry.text) {
            Remove(entry.firstKey, entry.modifiers);
            continue;
        }
        // The constant text is copied so its counting byte can be incremented. The increment runs
        // after each Set, so the first key gets the text unchanged.
        std::string text = entry.text;
        for (int k = 0; k < entry.count; ++k, ++text[entry.countingByte])
            Set(entry.firstKey + k, entry.modifiers, KEYACT_SEND, text);
    }
}

void CKeyMap::Clear()
{
    m_table.fill(KEYACT_NONE);
    m_definitions.clear();
}

KeyAction CKeyMap::Lookup(int virtualKey, uint8_t modifiers) const
{
    if (!InTable(virtualKey))
        return {};
    // Caps Lock and any higher bits are dropped here, so they never select a different definition.
    modifiers &= KEYMOD_LOOKUP_MASK;
    const uint8_t tableCode = m_table[virtualKey - 1];
    // Fast path: for example, VK_LEFT without modifiers returns VT_LEFT straight from the table.
    if (modifiers == KEYMOD_NONE && tableCode < KEYACT_FIRST_TEXT)
        return {tableCode, {}};
    if (const KeyDefinition* definition = FindDefinition(virtualKey, modifiers)) {
        // A definition with a plain code returns no text, even if it stores one.
        if (definition->action < KEYACT_FIRST_TEXT)
            return {definition->action, {}};
        return {definition->action, definition->text};
    }
    // With no definition, an unmodified key falls back to its table code, which is a text code
    // with empty text. A modified key yields KEYACT_NONE.
    return {modifiers == KEYMOD_NONE ? tableCode : static_cast<uint8_t>(KEYACT_NONE), {}};
}

void CKeyMap::Set(int virtualKey, uint8_t modifiers, uint8_t action)
{
    if (!InTable(virtualKey))
        return;
    modifiers &= KEYMOD_LOOKUP_MASK;
    // An unmodified key is mirrored in the table. Only if the old code was a text code can a
    // definition need overwriting; otherwise the table alone holds it.
    if (modifiers == KEYMOD_NONE) {
        const uint8_t old = m_table[virtualKey - 1];
        m_table[virtualKey - 1] = action;
        if (old < KEYACT_FIRST_TEXT)
            return;
    }
    // Also reached for every modified key. An existing definition keeps its place in the list, and
    // its text is emptied.
    SetDefinition(virtualKey, modifiers, action, {});
}

void CKeyMap::Set(int virtualKey, uint8_t modifiers, uint8_t action, std::string_view text)
{
    if (!InTable(virtualKey))
        return;
    modifiers &= KEYMOD_LOOKUP_MASK;
    // The table must hold the code too, or Lookup's fast path would skip the definition for an
    // unmodified key.
    if (modifiers == KEYMOD_NONE)
        m_table[virtualKey - 1] = action;
    SetDefinition(virtualKey, modifiers, action, text);
}

void CKeyMap::Remove(int virtualKey, uint8_t modifiers)
{
    if (!InTable(virtualKey))
        return;
    modifiers &= KEYMOD_LOOKUP_MASK;
    if (modifiers == KEYMOD_NONE)
        m_table[virtualKey - 1] = KEYACT_NONE;
    // Erases every matching definition, including shadowed duplicates, not only the first.
    std::erase_if(m_definitions, [virtualKey, modifiers](const KeyDefinition& d) {
        return d.virtualKey == virtualKey && d.modifiers == modifiers;
    });
}

CKeyMap::DefinedSets CKeyMap::DefinedModifierSets(int virtualKey) const
{
    if (!InTable(virtualKey))
        return {};
    DefinedSets sets;
    // A nonzero table entry counts as plain even with no definition.
    sets.plain = m_table[virtualKey - 1] != KEYACT_NONE;
    for (const KeyDefinition& d : m_definitions) {
        if (d.virtualKey != virtualKey)
            continue;
        if (d.modifiers == KEYMOD_NONE)
            sets.plain = true;
        else
            sets.modified = true;
    }
    return sets;
}

// Writes the raw code without touching definitions. LoadDefault and the session reader rely on
// this to rebuild the table exactly.
void CKeyMap::SetTableEntry(int virtualKey, uint8_t action)
{
    if (InTable(virtualKey))
        m_table[virtualKey - 1] = action;
}

// No duplicate check. The session reader appends in file order so a saved map loads back equal.
void CKeyMap::AppendDefinition(const KeyDefinition& definition)
{
    m_definitions.push_back(definition);
}

const KeyDefinition* CKeyMap::FindDefinition(int virtualKey, uint8_t modifiers) const
{
    const auto found = std::find_if(m_definitions.begin(), m_definitions.end(), [=](const KeyDefinition& d) {
        return d.virtualKey == virtualKey && d.modifiers == modifiers;
    });
    return found == m_definitions.end() ? nullptr : &*found;
}

KeyDefinition* CKeyMap::FindDefinition(int virtualKey, uint8_t modifiers)
{
    // The non-const overload reuses the const search; the cast is sound because *this is not const
    // here.
    return const_cast<KeyDefinition*>(std::as_const(*this).FindDefinition(virtualKey, modifiers));
}

void CKeyMap::SetDefinition(int virtualKey, uint8_t modifiers, uint8_t action, std::string_view text)
{
    // Updating in place keeps the definition's position, so operator== still matches the map saved
    // before the change.
    if (KeyDefinition* definition = FindDefinition(virtualKey, modifiers)) {
        definition->action = action;
        definition->text.assign(text);
        return;
    }
    // The narrowing cast is lossless because every caller has already passed InTable, so the code
    // is at most 255.
    m_definitions.push_back({static_cast<uint8_t>(virtualKey), modifiers, action, std::string(text)});
}
