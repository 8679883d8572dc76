// Session files: the exact bytes written, reading back, compatibility with older and newer
// files, and failures that must leave the session exactly as it was.

#include "HangGuard.h"
#include "TempFolder.h"
#include "platform/AnsiCodePage.h"
#include "settings/CKeyMap.h"
#include "settings/CSessionFile.h"
#include "settings/CSettings.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using LoadResult = CSessionFile::LoadResult;

// Little-endian bytes put together by hand, the way the format lays them out.
class FileBytes {
public:
    // Every writer below funnels through here, so a test builds a file as an exact byte string
    // with no padding or alignment.
    FileBytes& U8(uint8_t v)
    {
        bytes += static_cast<char>(v);
        return *this;
    }
    // Low byte first: 0x0307 becomes 07 03.
    FileBytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    // Two 16-bit halves, low half first: 132 becomes 84 00 00 00.
    FileBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    FileBytes& Raw(std::string_view raw)
    {
        bytes += raw;
        return *this;
    }
    // A text shorter than 255 bytes, with its one-byte length.
    FileBytes& Short(std::string_view text) { return U8(static_cast<uint8_t>(text.size())).Raw(text); }

    // A length byte, then the text; the default magic is 20 bytes, so a file starts with 0x14 and
    // the magic takes 21 bytes.
    FileBytes& Magic(std::string_view magic = "ZRN V3.00 Setup File") { return Short(magic); }
    // A setting entry: 16-bit id, type byte 0, then the value as 32-bit two's complement, so -1 is
    // FF FF FF FF and each integer entry takes seven bytes.
    FileBytes& Int(uint16_t id, int32_t value) { return U16(id).U8(0).U32(static_cast<uint32_t>(value)); }
    // Type byte 1 with the plain one-byte length, usable only for texts under 255 bytes.
    FileBytes& Str(uint16_t id, std::string_view text) { return U16(id).U8(1).Short(text); }
    // Type byte 1 with a length prefix supplied raw, so a test can write the 0xFF-escaped 16-bit,
    // 32-bit and UTF-16 forms or a broken prefix.
    FileBytes& StrWithPrefix(uint16_t id, std::string_view prefix, std::string_view text)
    {
        return U16(id).U8(1).Raw(prefix).Raw(text);
    }
    // Type byte 2, a 16-bit byte count, then the bytes.
    FileBytes& Block(uint16_t id, std::string_view block)
    {
        return U16(id).U8(2).U16(static_cast<uint16_t>(block.size())).Raw(block);
    }
    // Type byte 3, a 16-bit element count, element kind 0 for 32-bit integers, then the elements.
    FileBytes& IntArray(uint16_t id, const std::vector<int32_t>& elements)
    {
        U16(id).U8(3).U16(static_cast<uint16_t>(elements.size())).U8(0);
        for (int32_t e : elements)
            U32(static_cast<uint32_t>(e));
        return *this;
    }
    // Same array header with element kind 1; each element is a string with a one-byte length.
    FileBytes& StrArray(uint16_t id, const std::vector<std::string>& elements)
    {
        U16(id).U8(3).U16(static_cast<uint16_t>(elements.size())).U8(1);
        for (const std::string& e : elements)
            Short(e);
        return *this;
    }
    // An id of 0 ends the settings, with no type byte; the key table's 32-bit length follows it.
    FileBytes& EndSettings() { return U16(0); }
    // A key table of `table.size()` entries and no definitions.
    FileBytes& KeyTable(std::string_view table) { return U32(static_cast<uint32_t>(table.size())).Raw(table); }
    // One key definition: key code, modifier bits, action, then its text with a one-byte length.
    FileBytes& Definition(uint8_t key, uint8_t modifiers, uint8_t action, std::string_view text)
    {
        return U8(key).U8(modifiers).U8(action).Short(text);
    }
    // Seven zero bytes and a last byte; the reader checks only the last one, which must be 0.
    FileBytes& Reserved(uint8_t last = 0) { return Raw(std::string(7, '\0')).U8(last); }

    // The smallest complete file: no settings, an empty key table, no definitions.
    static std::string Minimal() { return FileBytes().Magic().EndSettings().KeyTable("").U32(0).Reserved().bytes; }

    // The bytes built so far; each call appends, so chained calls give the file order.
    std::string bytes;
};

std::string Zeros(size_t n)
{
    return std::string(n, '\0');
}

// 132 columns with a 1 at every eighth column from 8 on (8, 16 up to 128, sixteen stops); column 0
// is never a stop.
std::string DefaultTabs()
{
    std::string tabs = Zeros(132);
    for (size_t column = 8; column < tabs.size(); column += 8)
        tabs[column] = 1;
    return tabs;
}

// The font name carried by the default display and printer font settings.
const std::string kCourier = "Courier New";

// A session's settings and key map, with a snapshot that tells whether anything changed.
struct Session {
    CSettings settings;
    CKeyMap keys;

    // Write covers every setting and the whole key map, so equal snapshots stand for equal
    // sessions; tests compare them to detect any change, including one made by a failed read.
    std::string Snapshot() const { return CSessionFile::Write(settings, keys); }
    // Reads into this session's own settings and key map, so the result can be checked against a
    // snapshot taken before the read.
    LoadResult Read(std::string_view bytes) { return CSessionFile::Read(bytes, settings, keys); }

    // Values of every type away from their defaults.
    void ChangeEverything()
    {
        settings.SetInt(Setting::Columns, 132);
        // A negative integer, to exercise the two's complement path.
        settings.SetInt(Setting::SaveLines, -7);
        settings.SetString(Setting::HostName, "host.example");
        // Five bytes holding an embedded NUL, high bytes and a quote, built with an explicit
        // length so the NUL is kept; strings must be carried byte for byte.
        settings.SetString(Setting::Title, std::string("t\0\x80\xff\"", 5));
        // The last byte of the 148-byte printer block.
        settings.MutableBytes(Setting::PrinterParam)[147] = 0xEE;
        settings.MutableBytes(Setting::Palette)[0] = 7;
        settings.SetArrayString(Setting::ButtonCaption, 0, "First");
        // Index 31 is the last of the 32 button slots.
        settings.SetArrayString(Setting::ButtonString, 31, "ls<CR>");
        settings.SetArrayInt(Setting::ButtonAction, 31, 2);
        // A negative value inside an integer array.
        settings.SetArrayInt(Setting::ButtonAction, 5, -1);
        keys.Set(65, KEYMOD_CTRL | KEYMOD_SHIFT, KEYACT_SEND, "\x1b[A");
        // A definition with no text, beside the one above that has text.
        keys.Set(66, KEYMOD_NONE, 72);
    }
};

TEST(SessionFileWrite, CompleteFileIsByteForByteTheFormat)
{
    Session s;
    // The lengths sit on the prefix boundaries: 254 fits the one-byte length, 255 needs 0xFF plus
    // a 16-bit length, 0xFFFD still fits in 16 bits, and 0xFFFE needs FF FF FF plus a 32-bit
    // length, as the prefixes below show.
    const std::string a254(254, 'a'), b255(255, 'b'), cFFFD(0xFFFD, 'c'), dFFFE(0xFFFE, 'd');
    s.settings.SetString(Setting::FontName, a254);
    s.settings.SetString(Setting::AnswerBack, dFFFE);
    s.settings.SetString(Setting::Script, cFFFD);
    s.settings.SetString(Setting::Title, b255);
    s.settings.SetInt(Setting::Columns, 132);
    s.settings.SetInt(Setting::SaveLines, -1);
    s.settings.MutableBytes(Setting::PrinterParam)[0] = 1;
    s.settings.MutableBytes(Setting::PrinterParam)[147] = 0xFE;
    s.settings.SetArrayString(Setting::ButtonCaption, 0, "One");
    s.settings.SetArrayString(Setting::ButtonCaption, 31, "Last");
    s.settings.SetArrayInt(Setting::ButtonAction, 31, 2);
    // Cleared so the table and the definitions hold only what the next lines set.
    s.keys.Clear();
    // The entry for code 8 lands at table byte 7: code k sits at byte k-1, and code 255 sits at
    // the last of the 255 bytes.
    s.keys.SetTableEntry(8, 71);
    s.keys.SetTableEntry(255, 255);
    // Modifiers are written as their bits: KEYMOD_SHIFT becomes 4 and KEYMOD_CTRL | KEYMOD_SHIFT
    // becomes 6 in the expected bytes.
    s.keys.AppendDefinition({112, KEYMOD_SHIFT, 11, ""});
    s.keys.AppendDefinition({65, KEYMOD_CTRL | KEYMOD_SHIFT, 255, "x\r"});

    // The expected file is rebuilt here from plain values rather than through CSettings, so any
    // change in ids, order, defaults or encoding shows up as a byte difference.
    std::string printerParam = Zeros(148);
    printerParam[0] = 1;
    printerParam[147] = '\xFE';
    const std::string palette(
        "\0\0\0\0" "\x80\0\0\0" "\0\x80\0\0" "\0\0\x80\0" "\x80\x80\0\0" "\x80\0\x80\0" "\0\x80\x80\0"
        "\xC0\xC0\xC0\0" "\x80\x80\x80\0" "\xFF\0\0\0" "\0\xFF\0\0" "\0\0\xFF\0" "\xFF\xFF\0\0" "\xFF\0\xFF\0"
        "\0\xFF\xFF\0" "\xFF\xFF\xFF\0", 64);
    std::vector<std::string> captions(32);
    captions[0] = "One";
    captions[31] = "Last";
    std::vector<int32_t> actions(32);
    actions[31] = 2;
    std::string table = Zeros(255);
    table[7] = 71;
    table[254] = '\xFF';

    FileBytes expected;
    // Settings go out in ascending id order, grouped by the id's high byte, and each is written
    // even when it holds its default.
    expected.Magic()
        // Display
        .Int(0x0101, 0).Int(0x0102, 1).Int(0x0103, 1).Int(0x0104, 1).Int(0x0105, 1)
        .StrWithPrefix(0x0106, "\xFE", a254)
        .Int(0x0107, 9).Int(0x0108, 0).Str(0x0109, kCourier).Int(0x010A, 9).Int(0x010B, 0).Int(0x010C, 1)
        .Int(0x010D, 1).Int(0x010E, 0)
        // Printing
        .Int(0x0201, 0).Int(0x0202, 0).Str(0x0203, "").Str(0x0204, "").Block(0x0205, printerParam)
        .Int(0x0206, 1).Str(0x0207, kCourier).Int(0x0208, 9).Int(0x0209, 0).Int(0x020A, 0).Int(0x020B, 5)
        // Terminal, tab stops
        .Int(0x0301, 1).Int(0x0302, 0).Int(0x0303, 0).Int(0x0304, 2)
        .StrWithPrefix(0x0305, std::string("\xFF\xFF\xFF\xFE\xFF\0\0", 7), dFFFE)
        .Int(0x0306, 0).Int(0x0307, 132).Int(0x0308, 24).Int(0x0309, 6).Int(0x030A, -1).Int(0x030B, 0)
        .Int(0x030C, 0).Block(0x0401, DefaultTabs())
        // Keyboard
        .Int(0x0501, 1).Int(0x0502, 1).Int(0x0503, 1).Int(0x0504, 0).Int(0x0505, 1).Int(0x0506, 1)
        .Int(0x0507, 0).Int(0x0508, 0)
        // Connection
        .Str(0x0601, "").Str(0x0602, "").Int(0x0603, 0).Int(0x0604, 0).Int(0x0605, 0).Int(0x0606, 0)
        .Int(0x0607, 0).Int(0x0608, 0).Int(0x0609, 0).Int(0x060A, 0).Int(0x060B, 0).Str(0x060C, "")
        .Str(0x060D, "")
        // Character sets, colours
        .Int(0x0701, 1).Int(0x0702, 4).Int(0x0703, 4).Int(0x0704, 0).Int(0x0705, 0).Int(0x0706, 0)
        .Block(0x0801, palette).Block(0x0802, Zeros(16)).Block(0x0803, Zeros(16)).Block(0x0804, Zeros(16))
        .Block(0x0805, Zeros(16))
        // General
        .Int(0x0901, 1).Int(0x0902, 0).Int(0x0903, 1).Int(0x0904, 0).Int(0x0905, 1).Int(0x0906, 1)
        .Int(0x0907, 0).Str(0x0908, "").Str(0x0909, "")
        .StrWithPrefix(0x090A, "\xFF\xFD\xFF", cFFFD)
        .Int(0x090B, 0).Int(0x090C, 0)
        .StrWithPrefix(0x090D, std::string("\xFF\xFF\0", 3), b255)
        .Int(0x090E, 0)
        // Buttons
        .StrArray(0x0B01, captions).StrArray(0x0B02, std::vector<std::string>(32)).IntArray(0x0B03, actions)
        // Main window, transfer
        .Int(0x0C01, 0).Int(0x0C02, 0).Int(0x0C03, 0).Int(0x0C04, 0).Int(0x0C05, 0).Int(0x0C06, 0)
        .Int(0x0C07, 0).Int(0x0C08, 0).Int(0x0C09, 0)
        .Int(0x0D01, 1).Str(0x0D02, "Received").Str(0x0D03, "rz\r")
        .EndSettings()
        // Key map
        .KeyTable(table).U32(2).Definition(112, 4, 11, "").Definition(65, 6, 255, "x\r")
        .Reserved();

    const std::string written = s.Snapshot();
    // The magic comes first, with its length byte of 20.
    EXPECT_EQ(written.substr(0, 21), std::string("\x14ZRN V3.00 Setup File"));
    // Sizes are compared first so the loop stays within both strings, and the loop stops at the
    // first differing offset.
    ASSERT_EQ(written.size(), expected.bytes.size());
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(written[i]), static_cast<uint8_t>(expected.bytes[i])) << "offset " << i;

    // Reading back proves that the escaped 32-bit and 16-bit lengths and the cleared-then-set key
    // map survive the round trip.
    Session loaded;
    ASSERT_EQ(loaded.Read(written), LoadResult::Loaded);
    EXPECT_EQ(loaded.settings.GetString(Setting::AnswerBack), dFFFE);
    EXPECT_EQ(loaded.settings.GetString(Setting::Title), b255);
    EXPECT_EQ(loaded.keys, s.keys);
}

TEST(SessionFileRead, SavedSessionReadsBackIdentical)
{
    Session saved;
    saved.ChangeEverything();
    // Replacing the map with a preset makes it differ from the default map the reading session
    // starts with.
    saved.keys.LoadPreset(CKeyMap::PRESET_SCO);

    // The reading session starts from other values: a new session with the default map.
    Session loaded;
    // The file carries UserID's empty value, so this value must be overwritten, not kept.
    loaded.settings.SetString(Setting::UserID, "someone else");
    ASSERT_EQ(loaded.Read(saved.Snapshot()), LoadResult::Loaded);
    // Writing the loaded session again gives the same bytes, so every value came through.
    EXPECT_EQ(loaded.Snapshot(), saved.Snapshot());
    EXPECT_EQ(loaded.keys, saved.keys);
    EXPECT_EQ(loaded.settings.GetString(Setting::Title), std::string("t\0\x80\xff\"", 5));
    EXPECT_EQ(loaded.settings.GetArrayInt(Setting::ButtonAction, 5), -1);
    EXPECT_EQ(loaded.settings.GetString(Setting::UserID), "");
}

TEST(SessionFileRead, FileDefinitionsReplaceTheMapsInsteadOfDoublingThem)
{
    Session session;   // the default map, definitions included
    const size_t defaults = session.keys.Definitions().size();
    ASSERT_GT(defaults, 0u);
    // Reading the session's own file back into it must not append the file's definitions to the
    // ones already there.
    ASSERT_EQ(session.Read(session.Snapshot()), LoadResult::Loaded);
    EXPECT_EQ(session.keys.Definitions().size(), defaults);

    // A file with an empty key table and exactly one definition.
    const std::string oneDefinition =
        FileBytes().Magic().EndSettings().KeyTable("").U32(1).Definition(70, 2, 255, "f").Reserved().bytes;
    const auto table = session.keys.Table();
    ASSERT_EQ(session.Read(oneDefinition), LoadResult::Loaded);
    EXPECT_EQ(session.keys.Definitions(), (std::vector<KeyDefinition>{{70, 2, 255, "f"}}));
    EXPECT_EQ(session.keys.Table(), table);   // an empty table in the file leaves every entry
}

TEST(SessionFileRead, SettingsAbsentFromTheFileKeepTheirValues)
{
    Session session;
    // Lines is not in the file below, which holds only the Columns id 0x0307.
    session.settings.SetInt(Setting::Lines, 36);
    ASSERT_EQ(session.Read(FileBytes().Magic().Int(0x0307, 100).EndSettings().KeyTable("").U32(0).Reserved().bytes),
              LoadResult::Loaded);
    EXPECT_EQ(session.settings.GetInt(Setting::Columns), 100);
    EXPECT_EQ(session.settings.GetInt(Setting::Lines), 36);
}

// Every identifier this program does not know is stepped over exactly: the known setting
// after it still reads.
TEST(SessionFileRead, UnknownIdentifiersOfEveryTypeAreSkippedExactly)
{
    struct Case {
        const char* what;
        std::string entry;
    };
    // Each entry uses an id the reader does not know. The known CursorVisible entry 0x0102 right
    // after it reads as 0 only if the skip consumed exactly the unknown entry's bytes. In the
    // 16-bit string, FF 00 01 gives a length of 0x0100, the 256 x's.
    const Case cases[] = {
        {"integer", FileBytes().Int(0x0A01, -5).bytes},
        {"short string", FileBytes().Str(0x0E01, "abc").bytes},
        {"16-bit string", FileBytes().StrWithPrefix(0x0E02, std::string("\xFF\x00\x01", 3), std::string(256, 'x')).bytes},
        {"32-bit string", FileBytes().StrWithPrefix(0x0E03, std::string("\xFF\xFF\xFF\x02\0\0\0", 7), "xy").bytes},
        {"UTF-16 string", FileBytes().StrWithPrefix(0x0E04, std::string("\xFF\xFE\xFF\x02", 4), std::string("a\0b\0", 4)).bytes},
        {"UTF-16, 16-bit", FileBytes().StrWithPrefix(0x0E05, std::string("\xFF\xFE\xFF\xFF\x01\0", 6), std::string("z\0", 2)).bytes},
        {"UTF-16, 32-bit", FileBytes().StrWithPrefix(0x0E06, std::string("\xFF\xFE\xFF\xFF\xFF\xFF\x01\0\0\0", 10), std::string("z\0", 2)).bytes},
        {"byte block", FileBytes().Block(0x0E07, std::string(300, '\x01')).bytes},
        {"empty block", FileBytes().Block(0x0E08, "").bytes},
        {"integer array", FileBytes().IntArray(0x0E09, {1, 2, 3}).bytes},
        {"string array", FileBytes().StrArray(0x0E0A, {"a", "", "ccc"}).bytes},
        {"empty array", FileBytes().IntArray(0x0E0B, {}).bytes},
        {"group 0x0A", FileBytes().Int(0x0A00, 1).bytes},
    };
    for (const Case& c : cases) {
        Session session;
        const std::string file = FileBytes().Magic().Raw(c.entry).Int(0x0102, 0).EndSettings()
                                     .KeyTable("").U32(0).Reserved().bytes;
        EXPECT_EQ(session.Read(file), LoadResult::Loaded) << c.what;
        EXPECT_EQ(session.settings.GetInt(Setting::CursorVisible), 0) << c.what;
    }
}

TEST(SessionFileRead, CountedStringPrefixForms)
{
    struct Case {
        const char* what;
        std::string prefixAndText;
        std::string expected;
    };
    // UTF-16 lengths count 16-bit units, and the units are converted to the ANSI code page. Under
    // code page 1252, é stays E9 and the euro becomes 0x80. An unmappable unit becomes ?, and a
    // surrogate pair (three units with the b) becomes a single ?.
    const Case cases[] = {
        {"one byte", "\x03" "abc", "abc"},
        {"16-bit length", std::string("\xFF\x03\x00" "abc", 6), "abc"},
        {"32-bit length", std::string("\xFF\xFF\xFF\x03\0\0\0" "abc", 10), "abc"},
        {"UTF-16", std::string("\xFF\xFE\xFF\x02" "h\0i\0", 8), "hi"},
        {"UTF-16 Latin-1 and euro", std::string("\xFF\xFE\xFF\x02\xE9\x00\xAC\x20", 8), "\xE9\x80"},
        {"UTF-16 unmappable", std::string("\xFF\xFE\xFF\x02\x2D\x4E" "a\0", 8), "?a"},
        {"UTF-16 surrogate pair", std::string("\xFF\xFE\xFF\x03\x3D\xD8\x00\xDE" "b\0", 10), "?b"},
        {"UTF-16, 32-bit length", std::string("\xFF\xFE\xFF\xFF\xFF\xFF\x01\0\0\0" "q\0", 12), "q"},
        {"empty", std::string("\0", 1), ""},
    };
    for (const Case& c : cases) {
        Session session;
        // The title id 0x090D and type byte 1 are written by hand, so each case supplies the whole
        // prefix.
        const std::string file = FileBytes().Magic().U16(0x090D).U8(1).Raw(c.prefixAndText).EndSettings()
                                     .KeyTable("").U32(0).Reserved().bytes;
        ASSERT_EQ(session.Read(file), LoadResult::Loaded) << c.what;
        EXPECT_EQ(session.settings.GetString(Setting::Title), c.expected) << c.what;
    }
}

TEST(SessionFileRead, Utf16FollowsADoubleByteCodePage)
{
    // The conversion follows the current code page, set here to a double-byte one.
    SetAnsiCodePage(936);
    Session session;
    const LoadResult result = session.Read(FileBytes().Magic().U16(0x090D).U8(1)
                                               .Raw(std::string("\xFF\xFE\xFF\x01\x2D\x4E", 6))
                                               .EndSettings().KeyTable("").U32(0).Reserved().bytes);
    // Restored before any ASSERT can return early, so later tests still run under 1252.
    SetAnsiCodePage(1252);
    ASSERT_EQ(result, LoadResult::Loaded);
    // One UTF-16 unit becomes two bytes in the double-byte code page.
    EXPECT_EQ(session.settings.GetString(Setting::Title), "\xD6\xD0");
}

// Stored values larger than their storage: the surplus is read and dropped, and what follows
// still reads.
TEST(SessionFileRead, OversizedBlocksArraysAndKeyTablesDropTheSurplus)
{
    Session session;
    // 40 captions for 32 slots: slot 31 takes "kept", and the eight captions past it are read and
    // dropped.
    std::vector<std::string> captions(40, "c");
    captions[31] = "kept";
    captions[39] = "dropped";
    std::vector<int32_t> actions(33, 1);
    // A 300-byte table for 255 entries: byte 254, the entry for code 255, is the last one kept.
    std::string table(300, '\x05');
    table[254] = 9;
    // 116 bytes go into the 16-byte Mapped block. The rest must neither spill into other settings
    // nor throw off where the next entry starts, which the CursorVisible entry after them checks.
    const std::string file = FileBytes().Magic()
                                 .Block(0x0804, std::string(16, '\x01') + std::string(100, '\x02'))
                                 .StrArray(0x0B01, captions)
                                 .IntArray(0x0B03, actions)
                                 .Int(0x0102, 0)
                                 .EndSettings()
                                 .KeyTable(table).U32(1).Definition(90, 0, 255, "z")
                                 .Reserved().bytes;
    ASSERT_EQ(session.Read(file), LoadResult::Loaded);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(session.settings.GetBytes(Setting::Mapped)), 16),
              std::string(16, '\x01'));
    EXPECT_EQ(session.settings.GetBytes(Setting::DisplayAttr)[0], 0);
    EXPECT_EQ(session.settings.GetArrayString(Setting::ButtonCaption, 31), "kept");
    // Action 31 is the file's 1, even though a 33rd element followed it.
    EXPECT_EQ(session.settings.GetArrayInt(Setting::ButtonAction, 31), 1);
    EXPECT_EQ(session.settings.GetInt(Setting::CursorVisible), 0);
    EXPECT_EQ(session.keys.Table()[0], 5);
    EXPECT_EQ(session.keys.Table()[254], 9);
    EXPECT_EQ(session.keys.Definitions(), (std::vector<KeyDefinition>{{90, 0, 255, "z"}}));
}

TEST(SessionFileRead, ShortValuesReplaceOnlyTheirPart)
{
    Session session;
    session.settings.SetArrayString(Setting::ButtonString, 5, "stays");
    session.keys.SetTableEntry(200, 3);
    const std::string file = FileBytes().Magic()
                                 .Block(0x0801, "\x01\x02")
                                 .StrArray(0x0B02, {"a", "b"})
                                 .EndSettings()
                                 .KeyTable("\x07\x08").U32(0)
                                 .Reserved().bytes;
    ASSERT_EQ(session.Read(file), LoadResult::Loaded);
    const uint8_t* palette = session.settings.GetBytes(Setting::Palette);
    EXPECT_EQ(palette[0], 1);
    EXPECT_EQ(palette[1], 2);
    EXPECT_EQ(palette[4], 128);   // dark red stays
    EXPECT_EQ(session.settings.GetArrayString(Setting::ButtonString, 1), "b");
    EXPECT_EQ(session.settings.GetArrayString(Setting::ButtonString, 5), "stays");
    EXPECT_EQ(session.keys.Table()[0], 7);
    EXPECT_EQ(session.keys.Table()[1], 8);
    EXPECT_EQ(session.keys.Table()[199], 3);
}

// A known array is read by its own element kind whatever kind byte the file stores.
TEST(SessionFileRead, KnownArraysUseTheirOwnElementKind)
{
    Session session;
    const std::string file = FileBytes().Magic()
                                 .U16(0x0B03).U8(3).U16(1).U8(1).U32(42)
                                 .EndSettings().KeyTable("").U32(0).Reserved().bytes;
    ASSERT_EQ(session.Read(file), LoadResult::Loaded);
    EXPECT_EQ(session.settings.GetArrayInt(Setting::ButtonAction, 0), 42);
}

TEST(SessionFileRead, OlderKeyNumberingIsConverted)
{
    // Old key k is table byte k-1; each byte is its own key number so the result shows the mapping.
    std::string table(101, '\0');
    for (int k = 1; k <= 101; ++k)
        table[k - 1] = static_cast<char>(k);
    Session session;
    session.keys.Clear();
    // The count below expects the entries the conversion does not fill to be 0 after this Clear.
    const std::string file = FileBytes().Magic().EndSettings()
                                 .KeyTable(table).U32(3)
                                 .Definition(26, KEYMOD_CTRL, 255, "grave")
                                 .Definition(15, KEYMOD_NONE, 255, "no counterpart")
                                 .Definition(101, KEYMOD_SHIFT, 108, "")
                                 .Reserved().bytes;
    ASSERT_EQ(session.Read(file), LoadResult::Loaded);

    // Virtual-key code -> old key number, across every run of the conversion.
    const std::pair<int, int> expected[] = {
        {112, 1}, {123, 12}, {13, 23}, {8, 24}, {27, 25}, {192, 26}, {49, 27}, {57, 35}, {48, 36},
        {189, 37}, {220, 39}, {9, 40}, {65, 41}, {90, 66}, {219, 67}, {221, 68},
        {187, 69},   // equals, given twice: the later old key wins
        {222, 70}, {188, 71}, {190, 72}, {191, 73}, {32, 74}, {45, 75}, {36, 76}, {33, 77}, {46, 78},
        {35, 79}, {34, 80}, {38, 81}, {37, 82}, {40, 83}, {39, 84}, {144, 85}, {111, 86}, {106, 87},
        {109, 88}, {96, 89}, {105, 98}, {107, 99}, {110, 100}, {43, 101},
    };
    int mapped = 0;
    // Counts the table's nonzero entries over every code from 1 to 255.
    for (int v = 1; v <= 255; ++v)
        mapped += session.keys.Table()[v - 1] != 0;
    for (const auto& [code, oldKey] : expected)
        EXPECT_EQ(session.keys.Table()[code - 1], oldKey) << "code " << code;
    EXPECT_EQ(mapped, 101 - 10 - 1);   // ten old keys have no counterpart, two share a code
    // Definitions are renumbered like the table: old key 26 becomes code 192 and old key 101
    // becomes code 43. The definition on old key 15, which has no counterpart, is dropped.
    EXPECT_EQ(session.keys.Definitions(),
              (std::vector<KeyDefinition>{{192, KEYMOD_CTRL, 255, "grave"}, {43, KEYMOD_SHIFT, 108, ""}}));
}

TEST(SessionFileRead, ReservedBytesAndTrailingData)
{
    Session session;
    std::string file = FileBytes::Minimal();
    file[file.size() - 2] = 1;   // only the last reserved byte is checked
    EXPECT_EQ(session.Read(file), LoadResult::Loaded);
    // Bytes after the reserved block are ignored.
    EXPECT_EQ(session.Read(FileBytes::Minimal() + "trailing"), LoadResult::Loaded);
}

// Every failure leaves the session's settings and key map exactly as they were.
TEST(SessionFileRead, FailuresLeaveTheSessionUntouched)
{
    // A valid tail after the magic, so each case fails only because of the part before it.
    const std::string afterMagic = FileBytes().EndSettings().KeyTable("").U32(0).Reserved().bytes;
    struct Case {
        const char* what;
        std::string file;
        LoadResult expected;
    };
    // A magic with the right text but another length still fails, and the older version magics
    // report OldVersion. A known id stored with another type fails, and an unknown type byte fails
    // even for an unknown id. Lengths that run past the data fail as Truncated.
    const Case cases[] = {
        {"empty file", "", LoadResult::Truncated},
        {"unknown magic", FileBytes().Magic("ZRN V9.99 Setup File").bytes + afterMagic, LoadResult::WrongKind},
        {"magic of another length", FileBytes().Magic("ZRN V3.00").bytes + afterMagic, LoadResult::WrongKind},
        {"version 1", FileBytes().Magic("ZRN V2.01 Setup File").bytes + afterMagic, LoadResult::OldVersion},
        {"version 2", FileBytes().Magic("ZRN V2.50 Setup File").bytes + afterMagic, LoadResult::OldVersion},
        {"integer stored as string", FileBytes().Magic().Str(0x0101, "1").bytes + afterMagic, LoadResult::WrongKind},
        {"string stored as integer", FileBytes().Magic().Int(0x0601, 1).bytes + afterMagic, LoadResult::WrongKind},
        {"block stored as array", FileBytes().Magic().IntArray(0x0401, {1}).bytes + afterMagic, LoadResult::WrongKind},
        {"array stored as block", FileBytes().Magic().Block(0x0B03, "x").bytes + afterMagic, LoadResult::WrongKind},
        {"unknown type, known id", FileBytes().Magic().U16(0x0101).U8(4).U32(0).bytes + afterMagic, LoadResult::WrongKind},
        {"unknown type, unknown id", FileBytes().Magic().U16(0x0E01).U8(9).U32(0).bytes + afterMagic, LoadResult::WrongKind},
        {"unknown array kind", FileBytes().Magic().U16(0x0E01).U8(3).U16(1).U8(2).U32(0).bytes + afterMagic,
         LoadResult::WrongKind},
        {"UTF-16 marker twice", FileBytes().Magic().U16(0x090D).U8(1).Raw("\xFF\xFE\xFF\xFF\xFE\xFF").bytes + afterMagic,
         LoadResult::WrongKind},
        {"last reserved byte set", FileBytes().Magic().EndSettings().KeyTable("").U32(0).Reserved(1).bytes,
         LoadResult::WrongKind},
        {"key table longer than the file", FileBytes().Magic().EndSettings().U32(0xFFFFFFFF).Raw("ab").bytes,
         LoadResult::Truncated},
        {"string longer than the file", FileBytes().Magic().U16(0x090D).U8(1).Raw("\xFF\xFF\xFF\xFF\xFF\xFF\xFF").bytes,
         LoadResult::Truncated},
        {"UTF-16 longer than the file", FileBytes().Magic().U16(0x090D).U8(1).Raw("\xFF\xFE\xFF\x05" "a").bytes,
         LoadResult::Truncated},
        {"definitions beyond the file", FileBytes().Magic().EndSettings().KeyTable("").U32(1000).Definition(1, 0, 1, "")
         .Reserved().bytes, LoadResult::Truncated},
        {"no end of settings", FileBytes().Magic().Int(0x0101, 1).bytes, LoadResult::Truncated},
    };
    for (const Case& c : cases) {
        Session session;
        // The session differs from the defaults, so anything a failed read applied before failing
        // would show in the snapshot.
        session.ChangeEverything();
        const std::string before = session.Snapshot();
        EXPECT_EQ(session.Read(c.file), c.expected) << c.what;
        EXPECT_EQ(session.Snapshot(), before) << c.what;
    }
}

// A valid file cut at any length fails and changes nothing.
TEST(SessionFileRead, EveryTruncationFailsCleanly)
{
    Session saved;
    saved.ChangeEverything();
    // Holds each length-prefix form, unknown entries of several types, an oversized block and
    // array, and a key table with a definition, so the cut points fall inside every one of them.
    const std::string everyForm = FileBytes().Magic()
                                      .StrWithPrefix(0x090D, std::string("\xFF\x03\x00" "abc", 6), "")
                                      .StrWithPrefix(0x0601, std::string("\xFF\xFF\xFF\x01\0\0\0" "h", 8), "")
                                      .StrWithPrefix(0x0602, std::string("\xFF\xFE\xFF\xFF\x01\x00" "p\0", 8), "")
                                      .StrWithPrefix(0x0E01, std::string("\xFF\xFE\xFF\x01" "u\0", 6), "")
                                      .Block(0x0E02, "bb").IntArray(0x0E03, {1, 2}).StrArray(0x0E04, {"s", "t"})
                                      .Block(0x0804, std::string(20, '\x03'))
                                      .StrArray(0x0B01, {"x", "y"})
                                      .EndSettings()
                                      .KeyTable(std::string(101, '\x01')).U32(1).Definition(30, 1, 255, "d")
                                      .Reserved().bytes;
    for (const std::string& file : {saved.Snapshot(), everyForm}) {
        Session check;
        // The whole file must load, so any failure below comes from the cut alone.
        ASSERT_EQ(check.Read(file), LoadResult::Loaded);
        // Every length from 0, the empty file, up to one byte short of the whole.
        for (size_t length = 0; length < file.size(); ++length) {
            Session session;
            session.ChangeEverything();
            const std::string before = session.Snapshot();
            // ASSERT stops at the first failing length, which the message names.
            ASSERT_EQ(session.Read(std::string_view(file).substr(0, length)), LoadResult::Truncated) << length;
            ASSERT_EQ(session.Snapshot(), before) << length;
        }
    }
}

TEST(SessionFileMessages, FailedOpensSayWhy)
{
    const std::string_view old = CSessionFile::FailureMessage(LoadResult::OldVersion);
    // Only the first paragraph, up to the blank line, is fixed text; the text after it is only
    // checked to exist.
    EXPECT_EQ(old.substr(0, old.find("\n\n")),
              "The file you are loading is saved by a previous version of Brindlark, and its format isn't "
              "supported by this version of Brindlark. Please use session file converter to convert it to new "
              "format.");
    ASSERT_NE(old.find("\n\n"), std::string_view::npos);
    EXPECT_GT(old.size(), old.find("\n\n") + 2);   // a second paragraph follows
    EXPECT_EQ(CSessionFile::FailureMessage(LoadResult::WrongKind), "Unexpected file format.");
    // A cut file reports the same message as a file of the wrong kind.
    EXPECT_EQ(CSessionFile::FailureMessage(LoadResult::Truncated), "Unexpected file format.");
    EXPECT_EQ(CSessionFile::FailureMessage(LoadResult::Loaded), "");
}

TEST(SessionFileFiles, SaveReplacesWholeAndLoadReadsBack)
{
    TempFolder folder;
    const std::string path = folder / "session.ZRN";
    Session saved;
    saved.ChangeEverything();
    ASSERT_TRUE(CSessionFile::Save(path, saved.settings, saved.keys));
    struct stat created;
    ASSERT_EQ(stat(path.c_str(), &created), 0);
    EXPECT_EQ(created.st_mode & 0777, 0600u);   // session files hold passwords

    // Saving over an existing file keeps that file's permissions instead of resetting them to
    // 0600.
    chmod(path.c_str(), 0640);
    Session other;
    ASSERT_TRUE(CSessionFile::Save(path, other.settings, other.keys));
    struct stat replaced;
    ASSERT_EQ(stat(path.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);   // no temporary left

    Session loaded;
    loaded.ChangeEverything();
    // Loading over a changed session yields the defaults that were saved, so every value the file
    // holds replaces the old one.
    ASSERT_EQ(CSessionFile::Load(path, loaded.settings, loaded.keys), LoadResult::Loaded);
    EXPECT_EQ(loaded.Snapshot(), other.Snapshot());
}

TEST(SessionFileFiles, MissingFilesAndFolders)
{
    TempFolder folder;
    Session session;
    const std::string before = session.Snapshot();
    // A missing file gives Unreadable, while the path of a folder gives WrongKind.
    EXPECT_EQ(CSessionFile::Load(folder / "absent.ZRN", session.settings, session.keys), LoadResult::Unreadable);
    EXPECT_EQ(CSessionFile::Load(folder.Path(), session.settings, session.keys), LoadResult::WrongKind);
    EXPECT_EQ(CSessionFile::FailureMessage(LoadResult::Unreadable), "Cannot read the file.");
    // Saving into a missing folder, or onto a folder, fails.
    EXPECT_FALSE(CSessionFile::Save(folder / "no/such/folder.ZRN", session.settings, session.keys));
    EXPECT_FALSE(CSessionFile::Save(folder.Path(), session.settings, session.keys));
    // Neither the failed loads nor the failed saves change the session or leave a file behind.
    EXPECT_EQ(session.Snapshot(), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 0);
}

// A device or a FIFO would be read for ever or waited for, and a file far larger than any
// session file is none: each fails as a file of the wrong kind, leaving the session as it was.
TEST(SessionFileFiles, OnlyARegularFileOfASessionFilesSizeIsRead)
{
    HangGuard guard("loading what is no session file");
    TempFolder folder;
    const std::string fifo = folder / "fifo.ZRN";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A good session file with padding after it, which a load otherwise ignores.
    const std::string padded = folder / "padded.ZRN";
    // The padding makes the file bigger than kMaxFileBytes, so it is refused by size even though
    // its session bytes are valid and trailing data is otherwise ignored.
    std::ofstream(padded, std::ios::binary) << Session().Snapshot() << std::string(CSessionFile::kMaxFileBytes, '\0');

    // A device, a FIFO with no writer, and the oversized file.
    for (const std::string& path : {std::string("/dev/zero"), fifo, padded}) {
        SCOPED_TRACE(path);
        Session session;
        session.ChangeEverything();
        const std::string before = session.Snapshot();
        EXPECT_EQ(CSessionFile::Load(path, session.settings, session.keys), LoadResult::WrongKind);
        EXPECT_EQ(session.Snapshot(), before);
    }
}

TEST(SessionFileFiles, SaveWritesThroughALinkAndRefusesAFifo)
{
    HangGuard guard("saving over a FIFO");
    TempFolder folder;
    Session saved;
    saved.ChangeEverything();
    const std::string link = folder / "link.ZRN";
    // The link's target does not exist yet; the save must create real.ZRN beside the link and
    // leave the link itself as a link.
    ASSERT_EQ(symlink("real.ZRN", link.c_str()), 0);
    ASSERT_TRUE(CSessionFile::Save(link, saved.settings, saved.keys));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    Session loaded;
    ASSERT_EQ(CSessionFile::Load(folder / "real.ZRN", loaded.settings, loaded.keys), LoadResult::Loaded);
    EXPECT_EQ(loaded.Snapshot(), saved.Snapshot());

    const std::string fifo = folder / "fifo.ZRN";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO is neither written to nor replaced by a regular file.
    EXPECT_FALSE(CSessionFile::Save(fifo, saved.settings, saved.keys));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

} // namespace
