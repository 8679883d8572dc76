// The key map: its default, lookups, changes, copies and comparisons, the presets, and the
// key names of the VT keyboard and of layout 0.

#include "settings/CKeyMap.h"
#include "settings/KeyLayout.h"
#include "settings/VTKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Short names for the modifier bits; CTRL | SHIFT is stored as 6, as the definition check below
// shows.
constexpr uint8_t ALT = KEYMOD_ALT;
constexpr uint8_t CTRL = KEYMOD_CTRL;
constexpr uint8_t SHIFT = KEYMOD_SHIFT;
constexpr uint8_t CAPS = KEYMOD_CAPS;

TEST(KeyMapDefault, TableAssignsThePcKeysToVtKeys)
{
    // Key code to VT key number for the default table. The loop reads every entry from 1 to
    // kTableSize at index v - 1, so any key not listed here must hold 0.
    const std::map<int, int> expected = {
        {8, 71},    {12, 100},  {13, 72},   {33, 85},   {34, 86},   {35, 84},   {36, 81},   {37, 88},
        {38, 87},   {39, 90},   {40, 89},   {43, 108},  {45, 82},   {46, 83},   {96, 95},   {97, 96},
        {98, 97},   {99, 98},   {100, 99},  {101, 100}, {102, 101}, {103, 102}, {104, 103}, {105, 104},
        {106, 93},  {107, 106}, {109, 94},  {110, 107}, {111, 92},  {112, 1},   {113, 2},   {114, 3},
        {115, 4},   {116, 5},   {117, 6},   {118, 7},   {119, 8},   {120, 9},   {121, 10},  {122, 11},
        {123, 12},  {144, 91},
    };
    const CKeyMap map;
    for (int v = 1; v <= CKeyMap::kTableSize; ++v) {
        const auto found = expected.find(v);
        EXPECT_EQ(map.Table()[v - 1], found == expected.end() ? 0 : found->second) << "key " << v;
    }
}

TEST(KeyMapDefault, DefinitionsInOrder)
{
    // The default definitions, in order: Ctrl+107 to 105, Shift with key codes 112 to 121 to VT
    // keys 11 to 20, then unmodified 112 with code 254 and a menu command as text.
    std::vector<KeyDefinition> expected = {{107, CTRL, 105, ""}};
    for (int k = 0; k < 10; ++k)
        expected.push_back({static_cast<uint8_t>(112 + k), SHIFT, static_cast<uint8_t>(11 + k), ""});
    expected.push_back({112, 0, 254, "Window: Hold Screen"});
    EXPECT_EQ(CKeyMap().Definitions(), expected);
}

struct LookupCase {
    const char* what;
    int key;
    uint8_t modifiers;
    KeyAction expected;
};

// Reports each failing lookup with its case description.
void ExpectLookups(const CKeyMap& map, const std::vector<LookupCase>& cases)
{
    for (const LookupCase& c : cases)
        EXPECT_EQ(map.Lookup(c.key, c.modifiers), c.expected) << c.what;
}

TEST(KeyMapLookup, DefaultMap)
{
    // Codes 0 and 256 fall outside the table and give no action. A modified key is answered only
    // by a definition; Caps Lock is ignored; an unmodified key falls back to the table.
    ExpectLookups(CKeyMap(), {
        {"key code 0", 0, 0, {0, ""}},
        {"beyond the table", 256, 0, {0, ""}},
        {"F1 alone is VT F1", 112, 0, {1, ""}},
        {"Shift+F1 is VT F11", 112, SHIFT, {11, ""}},
        {"Shift+F10 is VT F20", 121, SHIFT, {20, ""}},
        {"Shift+F11 has no definition", 122, SHIFT, {0, ""}},
        {"Caps Lock takes no part", 112, SHIFT | CAPS, {11, ""}},
        {"Caps Lock alone is no modifier", 36, CAPS, {81, ""}},
        {"Ctrl+pad add is Subtract", 107, CTRL, {105, ""}},
        {"pad add alone is Numpad ,", 107, 0, {106, ""}},
        {"Alt+Shift+F1 has no definition", 112, ALT | SHIFT, {0, ""}},
        {"an unassigned key", 65, 0, {0, ""}},
    });
}

// An unmodified definition is read only when the table holds a text code. With 240, F1 returns the
// menu definition. Once that definition is removed, 241 comes back as it stands, without text.
TEST(KeyMapLookup, DefinitionWithoutModifierIsConsultedOnlyForTextCodesInTheTable)
{
    CKeyMap map;
    map.SetTableEntry(112, 240);
    ExpectLookups(map, {{"F1 gives the menu definition", 112, 0, {254, "Window: Hold Screen"}}});
    map.Remove(112, 0);
    map.SetTableEntry(112, 241);
    ExpectLookups(map, {{"no definition: the table code without text", 112, 0, {241, ""}}});
}

TEST(KeyMapLookup, ModifierSetMustMatchExactly)
{
    CKeyMap map;
    map.Set('K', CTRL | SHIFT, 72);
    EXPECT_EQ(map.Definitions().back(), (KeyDefinition{'K', 6, 72, ""}));
    // The modifier set must match exactly, except that Caps Lock is ignored, so Ctrl+Shift+Caps
    // still finds the Ctrl+Shift definition.
    ExpectLookups(map, {
        {"Ctrl+Shift", 'K', CTRL | SHIFT, {72, ""}},
        {"Ctrl+Shift with Caps Lock", 'K', CTRL | SHIFT | CAPS, {72, ""}},
        {"Ctrl", 'K', CTRL, {0, ""}},
        {"Shift", 'K', SHIFT, {0, ""}},
        {"Alt+Ctrl+Shift", 'K', ALT | CTRL | SHIFT, {0, ""}},
        {"no modifier", 'K', 0, {0, ""}},
    });
}

TEST(KeyMapSet, PlainKeyFromTextToVtKeyKeepsADefinitionWithoutText)
{
    CKeyMap map;
    const size_t definitions = map.Definitions().size();
    // KEYACT_SEND is looked up as code 255 with the text.
    map.Set('Q', 0, KEYACT_SEND, "quit\r");
    ExpectLookups(map, {{"the text", 'Q', 0, {255, "quit\r"}}});
    // A VT key for an unmodified key goes into the table. The old definition stays, with its text
    // emptied, so the count grows by one and not two.
    map.Set('Q', 0, 72);
    ASSERT_EQ(map.Definitions().size(), definitions + 1);
    EXPECT_EQ(map.Definitions().back(), (KeyDefinition{'Q', 0, 72, ""}));
    EXPECT_EQ(map.Table()['Q' - 1], 72);
    ExpectLookups(map, {{"the VT key from the table", 'Q', 0, {72, ""}}});
}

TEST(KeyMapSet, PlainKeyWithoutTextChangesOnlyTheTable)
{
    CKeyMap map;
    const std::vector<KeyDefinition> definitions = map.Definitions();
    // A VT key for an unmodified key touches only the table, leaving the F1 menu definition as it
    // was.
    map.Set(112, 0, 15);
    EXPECT_EQ(map.Definitions(), definitions);   // the F1 menu definition is untouched
    ExpectLookups(map, {{"F1 is Help", 112, 0, {15, ""}}});
}

TEST(KeyMapSet, ModifiedKeysReplaceTheirDefinitionOrAppendOne)
{
    CKeyMap map;
    const size_t definitions = map.Definitions().size();
    // Shift+F2 already has the definition at index 2, so it is replaced in place.
    map.Set(113, SHIFT, 16);   // Shift+F2: was F12
    map.Set('X', ALT | CAPS, KEYACT_SCRIPT_TEXT, "sys.Beep();");
    // Caps Lock does not count, so this replaces the Alt+Caps definition made just before; over
    // the three calls only one definition is added. KEYACT_SCRIPT_FILE is returned as 252.
    map.Set('X', ALT, KEYACT_SCRIPT_FILE, "x.bts");
    ASSERT_EQ(map.Definitions().size(), definitions + 1);
    EXPECT_EQ(map.Definitions()[2], (KeyDefinition{113, SHIFT, 16, ""}));
    EXPECT_EQ(map.Definitions().back(), (KeyDefinition{'X', ALT, 252, "x.bts"}));
    // Definitions for modified keys leave the table entry alone.
    EXPECT_EQ(map.Table()['X' - 1], 0);
    ExpectLookups(map, {
        {"Shift+F2 is Do", 113, SHIFT, {16, ""}},
        {"Alt+X runs a file", 'X', ALT, {252, "x.bts"}},
    });
}

TEST(KeyMapSet, TextOnAVtKeyCodeIsNotReturned)
{
    CKeyMap map;
    // The text is stored, but a lookup that finds a VT key code returns the code without it.
    map.Set('V', SHIFT, 87, "ignored");
    EXPECT_EQ(map.Definitions().back().text, "ignored");
    ExpectLookups(map, {{"VT key without text", 'V', SHIFT, {87, ""}}});
}

TEST(KeyMapRemove, ClearsTheTableEntryAndTheDefinition)
{
    CKeyMap map;
    map.Remove(112, 0);
    map.Remove(107, CTRL);
    map.Remove(40, SHIFT);   // nothing to remove
    // Removing unmodified F1 clears its table entry and the menu definition. Removing Ctrl+107
    // deletes only the definition, so the table keeps 106. Shift+40 has no definition, so the
    // table keeps 89.
    EXPECT_EQ(map.Table()[112 - 1], 0);
    EXPECT_EQ(map.Table()[107 - 1], 106);
    EXPECT_EQ(map.Table()[40 - 1], 89);
    for (const KeyDefinition& d : map.Definitions()) {
        EXPECT_FALSE(d.virtualKey == 112 && d.modifiers == 0);
        EXPECT_FALSE(d.virtualKey == 107 && d.modifiers == CTRL);
    }
    ExpectLookups(map, {
        {"F1", 112, 0, {0, ""}},
        {"Shift+F1 stays", 112, SHIFT, {11, ""}},
        {"Ctrl+pad add", 107, CTRL, {0, ""}},
    });
}

TEST(KeyMapRemove, RemovesEveryDuplicateAFileMayHold)
{
    CKeyMap map;
    // Clear empties the definitions; AppendDefinition adds without checking for an existing match,
    // so two Ctrl+D definitions can coexist.
    map.Clear();
    map.AppendDefinition({'D', CTRL, 255, "one"});
    map.AppendDefinition({'D', CTRL, 255, "two"});
    map.Remove('D', CTRL);
    EXPECT_TRUE(map.Definitions().empty());
}

// DefinedModifierSets answers two questions: whether the key does anything without a modifier
// (table entry or unmodified definition), and whether it has any modified definition.
TEST(KeyMapDefinedSets, PlainAndModified)
{
    CKeyMap map;
    map.Set('P', 0, KEYACT_SEND, "p");
    // 'P' still counts as defined without a modifier through its remaining definition.
    map.Set('P', 0, 0);   // the table entry is cleared, the definition stays
    map.Set('M', CTRL, 40);
    struct Case {
        int key;
        CKeyMap::DefinedSets expected;
    };
    const Case cases[] = {
        {65, {false, false}},  // unassigned
        {36, {true, false}},   // table only
        {112, {true, true}},   // table, Shift definition and the menu definition
        {107, {true, true}},
        {'P', {true, false}},  // a definition without modifier
        {'M', {false, true}},
        {0, {false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.DefinedModifierSets(c.key), c.expected) << "key " << c.key;
}

TEST(KeyMapCopy, CopiesCompareEqualAndEveryDifferenceCounts)
{
    CKeyMap original;
    original.Set('Z', SHIFT, KEYACT_SEND, "z");
    // Equality takes in the table and the whole definition list; each change below must make a
    // copy unequal.
    const CKeyMap copy = original;
    EXPECT_EQ(copy, original);

    struct Change {
        const char* what;
        void (*apply)(CKeyMap&);
    };
    const Change changes[] = {
        {"table entry", [](CKeyMap& m) { m.SetTableEntry(200, 1); }},
        {"one more definition", [](CKeyMap& m) { m.Set('Y', CTRL, 1); }},
        {"action", [](CKeyMap& m) { m.Set('Z', SHIFT, KEYACT_MENU, "z"); }},
        {"text", [](CKeyMap& m) { m.Set('Z', SHIFT, KEYACT_SEND, "Z"); }},
        {"modifier set", [](CKeyMap& m) {
             m.Remove('Z', SHIFT);
             m.Set('Z', ALT, KEYACT_SEND, "z");
         }},
        {"order", [](CKeyMap& m) {
             // Re-adding the same Ctrl+107 definition appends it at the end, so a difference in
             // order alone must count.
             m.Remove(107, CTRL);
             m.Set(107, CTRL, 105);
         }},
    };
    for (const Change& c : changes) {
        CKeyMap changed = original;
        c.apply(changed);
        EXPECT_NE(changed, original) << c.what;
    }
}

TEST(KeyMapRaw, RebuildingFromTableAndDefinitionsGivesTheSameMap)
{
    CKeyMap original;
    // The SCO preset gives a map with text definitions to rebuild.
    original.LoadPreset(CKeyMap::PRESET_SCO);
    CKeyMap rebuilt;
    rebuilt.Clear();
    EXPECT_TRUE(rebuilt.Definitions().empty());
    // Every entry is copied, zeros included, so the rebuilt table does not depend on what Clear
    // leaves in it.
    for (int v = 1; v <= CKeyMap::kTableSize; ++v)
        rebuilt.SetTableEntry(v, original.Table()[v - 1]);
    for (const KeyDefinition& d : original.Definitions())
        rebuilt.AppendDefinition(d);
    EXPECT_EQ(rebuilt, original);
}

struct PresetCase {
    int key;
    uint8_t modifiers;
    KeyAction expected;
};

struct PresetExpectation {
    int preset;
    const char* name;
    std::vector<PresetCase> cases;
};

TEST(KeyMapPresets, EntriesOnTopOfTheDefaultMap)
{
    // The SCO preset gives many keys text (code 255), clears NumLock (144) and the Ctrl+107
    // definition, and leaves key 38 as in the default. Linux keeps some VT keys, such as 117 as VT
    // 6 and Shift+F1 as VT 11.
    const PresetExpectation presets[] = {
        {CKeyMap::PRESET_VT420, "VT420/320/220 Keyboard", {
             {112, 0, {1, ""}},
             {112, SHIFT, {11, ""}},
         }},
        {CKeyMap::PRESET_SCO, "SCO Console Keyboard", {
             {112, 0, {255, "\x1b[M"}},
             {117, 0, {255, "\x1b[R"}},
             {123, 0, {255, "\x1b[X"}},
             {112, SHIFT, {255, "\x1b[Y"}},
             {113, SHIFT, {255, "\x1b[Z"}},
             {114, SHIFT, {255, "\x1b[a"}},
             {123, SHIFT, {255, "\x1b[j"}},
             {45, 0, {255, "\x1b[L"}},
             {36, 0, {255, "\x1b[H"}},
             {33, 0, {255, "\x1b[I"}},
             {46, 0, {255, "\b"}},
             {35, 0, {255, "\x1b[F"}},
             {34, 0, {255, "\x1b[G"}},
             {96, 0, {255, "\b"}},
             {97, 0, {255, "\x1b[F"}},
             {98, 0, {255, "\x1b[B"}},
             {99, 0, {255, "\x1b[G"}},
             {100, 0, {255, "\x1b[D"}},
             {101, 0, {255, "\x1b[E"}},
             {102, 0, {255, "\x1b[C"}},
             {103, 0, {255, "\x1b[H"}},
             {104, 0, {255, "\x1b[A"}},
             {105, 0, {255, "\x1b[I"}},
             {107, 0, {255, "+"}},
             {109, 0, {255, "-"}},
             {106, 0, {255, "*"}},
             {111, 0, {255, "/"}},
             {144, 0, {0, ""}},
             {107, CTRL, {0, ""}},
             {38, 0, {87, ""}},   // untouched
         }},
        {CKeyMap::PRESET_LINUX, "Linux Console Keyboard", {
             {112, 0, {255, "\x1b[[A"}},
             {116, 0, {255, "\x1b[[E"}},
             {117, 0, {6, ""}},
             {112, SHIFT, {11, ""}},
             {36, 0, {255, "\x1b[1~"}},
             {45, 0, {255, "\x1b[2~"}},
             {46, 0, {255, "\x1b[3~"}},
             {33, 0, {255, "\x1b[5~"}},
             {34, 0, {255, "\x1b[6~"}},
             {35, 0, {84, ""}},
         }},
        {CKeyMap::PRESET_AT386, "AT386 Keyboard", {
             {9, SHIFT, {255, "\x1d"}},
             {9, 0, {0, ""}},
             {8, 0, {255, "\b"}},
             {112, 0, {255, "\x1bOP"}},
             {122, 0, {255, "\x1bOZ"}},
             {123, 0, {255, "\x1bOA"}},
             {45, 0, {255, "\x1b[@"}},
             {36, 0, {255, "\x1b[H"}},
             {33, 0, {255, "\x1b[V"}},
             {46, 0, {255, "\x1b[P"}},
             {35, 0, {255, "\x1b[Y"}},
             {34, 0, {255, "\x1b[U"}},
         }},
        {CKeyMap::PRESET_WYSE60, "Wyse 60 Keyboard", {
             {112, 0, {255, "\x01@\r"}},
             {123, 0, {255, "\x01K\r"}},
             {112, SHIFT, {255, "\x01`\r"}},
             {123, SHIFT, {255, "\x01k\r"}},
             {36, 0, {81, ""}},
         }},
    };
    for (const PresetExpectation& p : presets) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(CKeyMap::PresetName(p.preset), p.name);
        EXPECT_EQ(CKeyMap::FindPreset(p.name), p.preset);
        CKeyMap map;
        map.Set('A', 0, 1);   // the preset starts from a fresh default map
        map.LoadPreset(p.preset);
        // The preset replaced the whole map, so the earlier setting for 'A' is gone.
        EXPECT_EQ(map.Lookup('A', 0).action, 0);
        for (const PresetCase& c : p.cases)
            EXPECT_EQ(map.Lookup(c.key, c.modifiers), c.expected) << "key " << c.key << " modifiers " << int(c.modifiers);
    }
}

TEST(KeyMapPresets, NamesAndIndexes)
{
    // FindPreset ignores case but needs the whole name; a partial name gives -1.
    EXPECT_EQ(CKeyMap::FindPreset("linux console keyboard"), CKeyMap::PRESET_LINUX);
    EXPECT_EQ(CKeyMap::FindPreset("Linux"), -1);
    EXPECT_EQ(CKeyMap::PresetName(CKeyMap::PRESET_COUNT), "");
    CKeyMap map;
    map.Set('A', 0, 1);
    // PRESET_COUNT names no preset, yet loading it still resets the map to the default, dropping
    // the 'A' entry.
    map.LoadPreset(CKeyMap::PRESET_COUNT);
    EXPECT_EQ(map, CKeyMap());
}

TEST(VtKeyNames, LabelsByNumber)
{
    // VT key names by number from 1; 0 and 109 are out of range and give empty names.
    const std::pair<int, const char*> labels[] = {
        {1, "F1"}, {14, "F14"}, {15, "Help"}, {16, "Do"}, {17, "F17"}, {20, "F20"}, {21, "`"}, {22, "1"},
        {31, "0"}, {32, "-"}, {33, "="}, {34, "Tab"}, {35, "A"}, {60, "Z"}, {61, "["}, {65, "\\"}, {66, "<"},
        {69, "/"}, {70, "Space"}, {71, "Backspace"}, {72, "Return"}, {73, "Ctrl"}, {80, "Right Compose"},
        {81, "Find"}, {86, "Next"}, {87, "Up"}, {90, "Right"}, {91, "PF1"}, {94, "PF4"}, {95, "Numpad 0"},
        {104, "Numpad 9"}, {105, "Subtract"}, {106, "Numpad ,"}, {107, "Decimal"}, {108, "Enter"},
        {0, ""}, {109, ""},
    };
    for (const auto& [n, label] : labels)
        EXPECT_EQ(VtKeyName(n), label) << n;
}

TEST(VtKeyNames, FoundByLabelWithoutRegardToCase)
{
    // Every name leads back to its number. Case does not matter, but the space does: "Numpad5" is
    // not a VT key name.
    for (int n = 1; n <= VT_KEY_COUNT; ++n)
        EXPECT_EQ(FindVtKey(VtKeyName(n)), n) << VtKeyName(n);
    EXPECT_EQ(FindVtKey("numpad 5"), 100);
    EXPECT_EQ(FindVtKey("LEFT SHIFT"), 74);
    EXPECT_EQ(FindVtKey("Numpad5"), 0);
    EXPECT_EQ(FindVtKey(""), 0);
}

TEST(KeyLayout, NamesTheKeysByTheirKeyMapCodes)
{
    // Layout names differ from VT names ("Numpad5" here, "Numpad 5" there) and are matched
    // regardless of case. The lookup by name and the lookup by code must give the same entry.
    const std::pair<const char*, int> names[] = {
        {"F1", 112}, {"f12", 123}, {"Up", 38}, {"HOME", 36}, {"Numpad5", 101}, {"Return", 13},
        {"NumpadEnter", 43}, {"A", 65}, {"z", 90}, {"0", 48}, {"NumLock", 144}, {"NumpadAdd", 107},
        {"NumpadDecimal", 110}, {"=", 187}, {"`", 192}, {"\\", 220}, {"Backspace", 8},
    };
    for (const auto& [name, code] : names) {
        const LayoutKey* key = FindLayoutKey(name);
        ASSERT_NE(key, nullptr) << name;
        EXPECT_EQ(key->code, code) << name;
        EXPECT_EQ(FindLayoutKey(code), key) << name;
    }
    // A name or code with no layout key gives null.
    EXPECT_EQ(FindLayoutKey("Clear"), nullptr);
    EXPECT_EQ(FindLayoutKey(""), nullptr);
    EXPECT_EQ(FindLayoutKey(0), nullptr);
}

} // namespace
