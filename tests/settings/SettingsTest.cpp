/*
 * Checks the settings table and the CSettings store built on it. The table tests walk every
 * descriptor by position, compare identifiers, keys and defaults, and round-trip FindById and
 * FindByKey back to the position. The store tests cover reset, byte blocks, tab stops,
 * whole-object updates through ApplyFrom and CopyFrom, and access by key through SetByName and
 * GetByName. HookedSettings overrides AcceptChange to record each change the store asks about and
 * to refuse one chosen setting, so tests can see which changes are offered, in what order and with
 * which element. ChangeFlagsOf is checked last as a mapping from setting number to change bits.
 */
#include "platform/AnsiCodePage.h"
#include "settings/CSettings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(SettingsTable, HasNinetyNineUniqueSettingsInGroups)
{
    CSettings settings;
    // The count is pinned both as a literal and against the Setting::Count enumerator, so the
    // table and the enumeration must grow together.
    ASSERT_EQ(settings.Count(), 99);
    ASSERT_EQ(settings.Count(), Setting::Count);
    // The sets catch duplicates: insert's second member is false when an identifier or key was
    // already seen, and the key is streamed so a failure names the entry.
    std::set<uint16_t> ids;
    std::set<std::string> keys;
    for (int n = 0; n < settings.Count(); ++n) {
        const SettingDescriptor& d = CSettings::Descriptor(n);
        EXPECT_TRUE(ids.insert(d.id).second) << d.key;
        EXPECT_TRUE(keys.insert(d.key).second) << d.key;
        EXPECT_NE(d.id >> 8, 0x0A) << d.key;   // there is no group 0x0A
        // Both lookups must return the loop index n, which ties a descriptor's position in the
        // table to its setting number.
        EXPECT_EQ(CSettings::FindById(d.id), n);
        EXPECT_EQ(CSettings::FindByKey(d.key), n);
    }
}

// Spot checks of positions, identifiers and defaults across every group and type.
struct DefaultCase {
    // A Setting enumerator, used both as the position passed to Descriptor and as the number
    // passed to the getters.
    int number;
    // Expected identifier; its high byte is the group that the first test checks by shifting right
    // 8 bits.
    uint16_t id;
    const char* key;
    // Compared only when textDefault is null and the descriptor's type is Int.
    int32_t intDefault;
    const char* textDefault;   // nullptr for integers
};

TEST(SettingsTable, PositionsIdentifiersAndDefaults)
{
    // One entry per group from 0x01 to 0x0D, skipping the absent 0x0A; for example JobTimeout is
    // 0x020B, in group 0x02, with default 5.
    const DefaultCase cases[] = {
        {Setting::CursorType, 0x0101, "CursorType", 0, nullptr},
        {Setting::FontName, 0x0106, "FontName", 0, "Courier New"},
        {Setting::StatusLine, 0x010E, "StatusLine", 0, nullptr},
        {Setting::JobTimeout, 0x020B, "JobTimeout", 5, nullptr},
        {Setting::EightBitChars, 0x0303, "8BitChars", 0, nullptr},
        {Setting::TermID, 0x0304, "TermID", 2, nullptr},
        {Setting::SaveLines, 0x030A, "SaveLines", 800, nullptr},
        {Setting::TabList, 0x0401, "TabList", 0, nullptr},
        {Setting::BackArrow, 0x0506, "BackArrow", 1, nullptr},
        {Setting::SshPassword, 0x060D, "SshPassword", 0, ""},
        {Setting::PrimarySet, 0x0702, "PrimarySet", 4, nullptr},
        {Setting::DisplayAttr, 0x0805, "DisplayAttr", 0, nullptr},
        {Setting::HostScript, 0x090E, "HostScript", 0, nullptr},
        {Setting::ButtonAction, 0x0B03, "ButtonAction", 0, nullptr},
        {Setting::YPos, 0x0C09, "YPos", 0, nullptr},
        {Setting::RecvDir, 0x0D02, "RecvDir", 0, "Received"},
        {Setting::ZModemInit, 0x0D03, "ZModemInit", 0, "rz\r"},
    };
    CSettings settings;
    for (const DefaultCase& c : cases) {
        const SettingDescriptor& d = CSettings::Descriptor(c.number);
        EXPECT_EQ(d.id, c.id) << c.key;
        EXPECT_STREQ(d.key, c.key);
        // A text default is checked first; SshPassword's "" counts because the pointer is
        // non-null. An entry with a null textDefault and a type other than Int has only its
        // identifier and key compared.
        if (c.textDefault) {
            EXPECT_EQ(settings.GetString(c.number), c.textDefault) << c.key;
        } else if (d.type == SettingType::Int) {
            EXPECT_EQ(settings.GetInt(c.number), c.intDefault) << c.key;
        }
    }
}

TEST(SettingsTable, BlockAndScriptDefaults)
{
    CSettings settings;
    // The default tab list has one byte per column over 132 columns; a stop is 1 at each multiple
    // of 8 except column 0, so columns 8, 16 up to 128 are set while 0 and 12 are not.
    const uint8_t* tabs = settings.GetBytes(Setting::TabList);
    for (int column = 0; column < 132; ++column)
        EXPECT_EQ(tabs[column], column % 8 == 0 && column > 0 ? 1 : 0) << column;
    // The palette holds 4 bytes per colour, red, green, blue and a zero byte, so colour 1 starts
    // at offset 4, colour 12 at 48 and colour 15 at 60.
    const uint8_t* palette = settings.GetBytes(Setting::Palette);
    EXPECT_EQ(std::vector<uint8_t>(palette + 4, palette + 8), (std::vector<uint8_t>{128, 0, 0, 0}));      // dark red
    EXPECT_EQ(std::vector<uint8_t>(palette + 48, palette + 52), (std::vector<uint8_t>{255, 255, 0, 0}));  // yellow
    EXPECT_EQ(std::vector<uint8_t>(palette + 60, palette + 64), (std::vector<uint8_t>{255, 255, 255, 0}));
    EXPECT_EQ(settings.GetString(Setting::Script),
              "term.Wait(\"name:|NAME:|login:|LOGIN:\");\r\nterm.Send(term.UserID+\"<CR>\");\r\n"
              "term.Wait(\"word:|WORD:\");\r\nterm.Send(term.Password+\"<CR>\");\r\n");
    // Array elements default to empty text and zero; index 31 sits one below the index 32 that the
    // ByName test finds past the end of ButtonAction.
    EXPECT_EQ(settings.GetArrayString(Setting::ButtonCaption, 31), "");
    EXPECT_EQ(settings.GetArrayInt(Setting::ButtonAction, 0), 0);
}

TEST(Settings, ResetKeepsArraysAndFollowsDoubleByteCodePage)
{
    CSettings settings;
    // An array element and scalar settings are all changed before the reset so the test can tell
    // which kinds it restores.
    settings.SetArrayString(Setting::ButtonString, 3, "ls<CR>");
    settings.SetInt(Setting::PrimarySet, 10);
    settings.SetString(Setting::Title, "x");
    settings.ResetToDefaults();
    // ResetToDefaults leaves array settings alone but restores scalars and text, so the button
    // string survives while the title goes back to empty.
    EXPECT_EQ(settings.GetArrayString(Setting::ButtonString, 3), "ls<CR>");
    EXPECT_EQ(settings.GetString(Setting::Title), "");
    // DBCS takes its default from the ANSI code page at the moment of the reset; under the code
    // page in force here it is 0.
    EXPECT_EQ(settings.GetInt(Setting::DBCS), 0);

    // Code page 936 is double-byte, so the reset below sets DBCS to 1.
    SetAnsiCodePage(936);
    settings.SetInt(Setting::PrimarySet, 10);
    settings.ResetToDefaults();
    SetAnsiCodePage(1252);
    // The reset read the code page when it ran, so DBCS stays 1 after 1252 is set back.
    EXPECT_EQ(settings.GetInt(Setting::DBCS), 1);
    // PrimarySet still returns to its default 4 under the double-byte page.
    EXPECT_EQ(settings.GetInt(Setting::PrimarySet), 4);
}

TEST(Settings, ByteBlocksCopyAtMostTheirSize)
{
    CSettings settings;
    std::vector<uint8_t> big(200, 0xAB);
    // 200 bytes are offered but only the block's own size is copied; byte 15 shows the copy
    // reached at least 16 bytes, and the following block shows nothing spilled past it.
    settings.SetBytes(Setting::Mapped, big.data(), big.size());
    EXPECT_EQ(settings.GetBytes(Setting::Mapped)[15], 0xAB);
    EXPECT_EQ(settings.GetBytes(Setting::DisplayAttr)[0], 0);   // the next block is untouched
}

TEST(Settings, TabStops)
{
    CSettings settings;
    // NextTabStop searches strictly after the given column: from 0 it finds 8, from 8 it finds 16,
    // and from 128, the last default stop, it finds nothing and returns -1.
    EXPECT_EQ(settings.NextTabStop(0), 8);
    EXPECT_EQ(settings.NextTabStop(8), 16);
    EXPECT_EQ(settings.NextTabStop(128), -1);
    settings.SetTabStop(3);
    // Columns outside 0 to 131 are ignored by both SetTabStop and ClearTabStop, so the defaults
    // stay and the new stop at 3 becomes the first after 0.
    settings.SetTabStop(132);   // outside: nothing
    settings.ClearTabStop(-1);
    EXPECT_EQ(settings.NextTabStop(0), 3);
    settings.ClearAllTabStops();
    // Starting from -1 puts column 0 in the search too, so -1 here shows every stop is gone.
    EXPECT_EQ(settings.NextTabStop(-1), -1);
}

// Records every change the hook is asked about; refuses changes of one setting.
class HookedSettings : public CSettings {
public:
    // Called once per changed setting; element is -1 when the whole setting is reported, and
    // returning false keeps the old value.
    bool AcceptChange(int number, int element) override
    {
        calls.emplace_back(number, element);
        return number != refused;
    }
    // Every (number, element) pair asked about, in call order, refused ones included.
    std::vector<std::pair<int, int>> calls;
    // The setting number to refuse; -1 matches no position in the table, so nothing is refused.
    int refused = -1;
};

TEST(Settings, ApplyFromNotifiesEachDifferenceAndHonoursRefusal)
{
    CSettings edited;
    edited.SetInt(Setting::Columns, 132);
    edited.SetString(Setting::Title, "t");
    edited.MutableBytes(Setting::Palette)[0] = 9;
    edited.SetArrayString(Setting::ButtonCaption, 2, "b");
    HookedSettings session;
    session.refused = Setting::Title;
    // ApplyFrom returns true because settings differ, even though the Title change is refused.
    EXPECT_TRUE(session.ApplyFrom(edited));
    // The hook hears of Palette before Title although Title was edited first, and ButtonCaption is
    // reported once as a whole (-1) though only element 2 changed.
    EXPECT_EQ(session.calls, (std::vector<std::pair<int, int>>{{Setting::Columns, -1}, {Setting::Palette, -1},
                                                               {Setting::Title, -1}, {Setting::ButtonCaption, -1}}));
    EXPECT_EQ(session.GetInt(Setting::Columns), 132);
    // The refused Title keeps its previous empty value while the accepted changes are applied.
    EXPECT_EQ(session.GetString(Setting::Title), "");
    EXPECT_EQ(session.GetBytes(Setting::Palette)[0], 9);
    EXPECT_EQ(session.GetArrayString(Setting::ButtonCaption, 2), "b");

    session.calls.clear();
    CSettings same;
    // CopyFrom makes an identical object, so ApplyFrom finds no difference: it returns false and
    // never calls the hook.
    same.CopyFrom(session);
    EXPECT_FALSE(session.ApplyFrom(same));
    EXPECT_TRUE(session.calls.empty());
}

TEST(Settings, ByName)
{
    HookedSettings s;
    using R = CSettings::SetResult;
    EXPECT_EQ(s.SetByName("Columns", -1, SettingScalar{132}), R::Done);
    EXPECT_EQ(s.GetInt(Setting::Columns), 132);
    // Setting the same 132 again gives Unchanged without asking the hook, as the single Columns
    // entry in calls shows.
    EXPECT_EQ(s.SetByName("Columns", -1, SettingScalar{132}), R::Unchanged);
    EXPECT_EQ(s.SetByName("Title", -1, SettingScalar{42}), R::Done);   // numbers become text
    EXPECT_EQ(s.GetString(Setting::Title), "42");
    // Text becomes a number for an Int setting: "36" stores 36.
    EXPECT_EQ(s.SetByName("Lines", -1, SettingScalar{std::string("36")}), R::Done);
    EXPECT_EQ(s.GetInt(Setting::Lines), 36);
    EXPECT_EQ(s.SetByName("TabList", 9, SettingScalar{0x101}), R::Done);   // low 8 bits
    // 0x101 is 257; its low 8 bits leave 1, which marks column 9 as a tab stop.
    EXPECT_EQ(s.GetBytes(Setting::TabList)[9], 1);
    EXPECT_EQ(s.SetByName("ButtonString", 4, SettingScalar{std::string("x")}), R::Done);
    EXPECT_EQ(s.SetByName("ButtonAction", 32, SettingScalar{1}), R::Refused);   // past the end
    EXPECT_EQ(s.SetByName("Palette", -1, SettingScalar{1}), R::Refused);       // blocks only by element
    // The past-the-end index and the whole-block write are refused before reaching the hook, so
    // they add nothing to calls; element writes are reported with their index, 9 and 4, instead of
    // -1.
    EXPECT_EQ(s.calls, (std::vector<std::pair<int, int>>{{Setting::Columns, -1}, {Setting::Title, -1},
                                                        {Setting::Lines, -1}, {Setting::TabList, 9},
                                                        {Setting::ButtonString, 4}}));

    // HostScript is refused even though the hook would accept everything at this point, and its
    // value stays 0.
    EXPECT_EQ(s.SetByName("HostScript", -1, SettingScalar{1}), R::Refused);
    EXPECT_EQ(s.GetInt(Setting::HostScript), 0);
    s.refused = Setting::AutoWrap;
    // A refusal by the hook gives the same Refused result, and AutoWrap keeps its default 0.
    EXPECT_EQ(s.SetByName("AutoWrap", -1, SettingScalar{1}), R::Refused);
    EXPECT_EQ(s.GetInt(Setting::AutoWrap), 0);

    // GetByName returns an optional variant: Int settings and block elements come back as int32_t,
    // text as std::string; TabList element 16 reads 1 because 16 is a default stop.
    EXPECT_EQ(std::get<int32_t>(*s.GetByName("TermID")), 2);
    EXPECT_EQ(std::get<std::string>(*s.GetByName("RecvDir")), "Received");
    EXPECT_EQ(std::get<int32_t>(*s.GetByName("TabList", 16)), 1);
    EXPECT_EQ(std::get<std::string>(*s.GetByName("ButtonString", 4)), "x");
    // No value for a block read without an element, for an element past the 132 columns, or for an
    // element of a scalar setting.
    EXPECT_FALSE(s.GetByName("TabList"));
    EXPECT_FALSE(s.GetByName("TabList", 132));
    EXPECT_FALSE(s.GetByName("Columns", 0));
}

TEST(Settings, UnknownOrMiscasedKeyIsNotFound)
{
    CSettings s;
    // Lookup is exact and case-sensitive and the empty key matches nothing; both setters report
    // NotFound whether or not an element is given.
    for (const char* key : {"NoSuchKey", "columns", "COLUMNS", ""}) {
        EXPECT_EQ(CSettings::FindByKey(key), -1);
        EXPECT_FALSE(s.GetByName(key));
        EXPECT_FALSE(s.GetByName(key, 0));
        EXPECT_EQ(s.SetByName(key, -1, SettingScalar{1}), CSettings::SetResult::NotFound);
        EXPECT_EQ(s.SetByName(key, 0, SettingScalar{1}), CSettings::SetResult::NotFound);
    }
}

TEST(Settings, ChangeFlags)
{
    // Some settings map to 0 and others to one bit; Columns is only checked for including
    // CHANGE_FONTS, and Pages for including CHANGE_GEOMETRY without CHANGE_FONTS.
    EXPECT_EQ(ChangeFlagsOf(Setting::CursorType), CHANGE_CARET);
    EXPECT_EQ(ChangeFlagsOf(Setting::Mapped), CHANGE_REPAINT);
    EXPECT_EQ(ChangeFlagsOf(Setting::DisplayAttr), 0u);
    EXPECT_EQ(ChangeFlagsOf(Setting::FontSize132), CHANGE_FONTS);
    EXPECT_TRUE(ChangeFlagsOf(Setting::Columns) & CHANGE_FONTS);
    EXPECT_TRUE(ChangeFlagsOf(Setting::Pages) & CHANGE_GEOMETRY);
    EXPECT_FALSE(ChangeFlagsOf(Setting::Pages) & CHANGE_FONTS);
    EXPECT_EQ(ChangeFlagsOf(Setting::Title), CHANGE_TITLE);
    EXPECT_EQ(ChangeFlagsOf(Setting::Local), CHANGE_CONNECTION);
    EXPECT_EQ(ChangeFlagsOf(Setting::FlowControl), 0u);
    EXPECT_EQ(ChangeFlagsOf(Setting::ButtonCaption), CHANGE_BUTTONS);
}

} // namespace
