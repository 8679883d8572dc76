/*
 * Exercises CCharsetState, which turns host bytes into displayed UTF-16 codes through the sets
 * G0–G3 invoked into GL and GR, and turns typed characters back into host bytes. Each case resets
 * the shared CSettings and the state, applies an Arrangement, then checks Map, ReverseMap or a
 * query method. Settings such as PrimarySet, SecondarySet, UPSS, NRC and ForceASCII are set after
 * construction without redesignating, and the expectations show they still take effect. The last
 * tests cover the global ANSI code page converters ToAnsi and FromAnsi.
 */
#include "terminal/CCharsetState.h"

#include "platform/AnsiCodePage.h"
#include "settings/CSettings.h"
#include "terminal/CharsetTables.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Brings settings and state from their defaults into the situation of one case.
using Arrangement = void (*)(CSettings&, CCharsetState&);

// One fixture serves each table-driven case. Its loops reuse the same settings and state, so every
// row must go through Arrange to start from the defaults.
class CharsetStateTest : public ::testing::Test {
protected:
    // SetAnsiCodePage changes a global that outlives the fixture, so each test puts back 1252 to
    // keep its page from reaching the next test.
    void TearDown() override { SetAnsiCodePage(1252); }

    // Resets the settings first and the state second, then runs the arrangement. The arrangement
    // therefore overrides defaults rather than being overwritten by them.
    void Arrange(Arrangement arrange)
    {
        settings.ResetToDefaults();
        state.Initialise();
        arrange(settings, state);
    }

    // Maps the bytes in order through one state, so a single shift consumed by one byte changes
    // how the next byte maps.
    std::u16string MapAll(std::string_view bytes)
    {
        std::u16string codes;
        // The cast to uint8_t keeps bytes above 0x7F from being sign-extended into negative values
        // before Map sees them.
        for (char b : bytes)
            codes += static_cast<char16_t>(state.Map(static_cast<uint8_t>(b)));
        return codes;
    }

    // ReverseMap writes up to two bytes and returns how many it wrote. The vector takes exactly
    // that many, so a character that cannot be sent gives an empty vector, and code page 936 gives
    // {0xD6, 0xD0} for 中.
    std::vector<uint8_t> Typed(char16_t w)
    {
        uint8_t out[2] = {};
        return std::vector<uint8_t>(out, out + state.ReverseMap(w, out));
    }

    CSettings settings;
    // Members are built in declaration order, so settings exists before state takes a reference to
    // it.
    CCharsetState state{settings};
};

// Disturbs the designations, the GR invocation and the single shift first, so the checks prove
// that Initialise restores G0=0, G1=2, G2=G3=1, GL=G0 and GR=G2.
TEST_F(CharsetStateTest, StartsWithAsciiInGLAndSupplementInGR)
{
    state.Designate(1, 0);
    state.InvokeGR(3);
    state.SingleShift(2);
    state.Initialise();
    EXPECT_EQ(state.G(0), 0);
    EXPECT_EQ(state.G(1), 2);
    EXPECT_EQ(state.G(2), 1);
    EXPECT_EQ(state.G(3), 1);
    EXPECT_EQ(state.GL(), 0);
    EXPECT_EQ(state.GR(), 2);
    EXPECT_EQ(state.Map('j'), u'j');   // no single shift left over
}

TEST_F(CharsetStateTest, MapsBytesThroughTheInvokedSets)
{
    struct Case {
        const char* what;
        Arrangement arrange;
        std::string_view bytes;
        std::u16string_view shown;
    };
    // Worked rows: ASCII in GR keeps the low seven bits, so 0xC1 shows 'A' and 0x9B shows 0x1B.
    // ForceASCII shows 0xE9 as 'i' (0x69), yet a national set still replaces 0xDB ('[' after
    // masking) with Ä. The soft set shows GL byte 0x41 as 0xFF41 and keeps 0x7F and CR. In GR it
    // shows 0xC1 as 0xFF41 and 0x85 as 0x05. A 96-set in GR, by contrast, keeps 0x85 and 0x9B as
    // C1 controls.
    const Case cases[] = {
        {"initial state", [](CSettings&, CCharsetState&) {}, "lqqk[\xE9", u"lqqk[é"},
        {"ESC ( 0", [](CSettings&, CCharsetState& s) { s.Designate(0, 2); }, "lqqkxmj", u"┌──┐│└┘"},
        {"SO after ESC ) 0", [](CSettings&, CCharsetState& s) { s.Designate(1, 2); s.InvokeGL(1); }, "lqqk",
         u"┌──┐"},
        {"DEC Graphic blanks", [](CSettings&, CCharsetState& s) { s.Designate(0, 2); }, "_}~\x7F", u"    "},
        {"DEC Graphic symbols", [](CSettings&, CCharsetState& s) { s.Designate(0, 2); }, "`afg{|", u"♦▒°±π≠"},
        {"DEC Graphic keeps controls", [](CSettings&, CCharsetState& s) { s.Designate(0, 2); }, "\r\x1B", u"\r\x1B"},
        {"DEC Technical in GL", [](CSettings&, CCharsetState& s) { s.Designate(0, 3); }, "az~", u"az~"},
        {"DEC Supplement by PrimarySet 5",
         [](CSettings& c, CCharsetState&) { c.SetInt(Setting::PrimarySet, 5); }, "\xE9\xA3", u"éŁ"},
        {"DEC Supplement as itself",
         [](CSettings& c, CCharsetState&) { c.SetInt(Setting::PrimarySet, 1); }, "\xA8\xD7\xDD\xF7\xFD\xA4\xFE",
         u"¤ŒŸœÿ  "},
        {"ISO Latin-1 by SecondarySet 5",
         [](CSettings& c, CCharsetState& s) { c.SetInt(Setting::SecondarySet, 5); s.Designate(2, 4); }, "\xA3",
         u"Ł"},
        {"96-set keeps C1 controls", [](CSettings&, CCharsetState&) {}, "\x85\x9B", u"\x85\x9B"},
        {"ISO Latin-1 in GL", [](CSettings&, CCharsetState& s) { s.Designate(0, 4); }, "i", u"é"},
        {"ASCII in GR gives the low seven bits", [](CSettings&, CCharsetState& s) { s.Designate(2, 0); }, "\xC1\x9B",
         u"A\x1B"},
        {"ForceASCII", [](CSettings& c, CCharsetState&) { c.SetInt(Setting::ForceASCII, 1); }, "\x9B\xC1\xE9",
         u"\x1B" u"Ai"},
        {"ForceASCII with a national set",
         [](CSettings& c, CCharsetState& s) { c.SetInt(Setting::ForceASCII, 1); s.DesignateNational(0, 6); }, "\xDB",
         u"Ä"},
        {"soft set in GL", [](CSettings&, CCharsetState& s) { s.Designate(0, -1); }, "A \x7E\x7F\r",
         u"\xFF41\xFF20\xFF7E\x7F\r"},
        {"soft set in GR", [](CSettings&, CCharsetState& s) { s.Designate(2, -1); }, "\xC1\x85", u"\xFF41\x05"},
        {"set number no set has counts as ASCII",
         [](CSettings& c, CCharsetState& s) { c.SetInt(Setting::PrimarySet, 99); s.Designate(0, 42); }, "a\xC1",
         u"aA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from the defaults, whatever the previous row designated.
        Arrange(c.arrange);
        EXPECT_EQ(MapAll(c.bytes), c.shown);
    }
}

TEST_F(CharsetStateTest, CodePagesShowTheirCharactersInGR)
{
    struct Case {
        int set;
        uint8_t byte;
        char16_t shown;
    };
    // Positions a set leaves undefined show the byte's own code for set 6 and a space for sets 9,
    // 13 and 15, as these rows expect.
    const Case cases[] = {
        {5, 0xA3, u'Ł'}, {5, 0xFF, u'˙'},
        {6, 0xA1, u'Ħ'}, {6, 0xA5, 0x00A5}, {6, 0xBE, 0x00BE}, {6, 0xF0, 0x00F0},   // undefined: the byte
        {7, 0xA2, u'ĸ'}, {7, 0xBD, u'Ŋ'},
        {8, 0xB0, u'А'}, {8, 0xF0, u'№'},
        {9, 0xA1, 0x02BD}, {9, 0xA2, 0x02BC}, {9, 0xC1, u'Α'}, {9, 0xF9, u'ω'},
        {9, 0xA4, u' '}, {9, 0xA5, u' '}, {9, 0xAA, u' '}, {9, 0xAE, u' '}, {9, 0xD2, u' '}, {9, 0xFF, u' '},
        {10, 0x80, u'Ç'}, {10, 0x82, u'é'}, {10, 0xB3, u'│'}, {10, 0xDB, u'█'}, {10, 0xFF, 0x00A0},
        {11, 0x80, u'А'}, {11, 0xE0, u'р'}, {11, 0xF0, u'Ё'},
        {12, 0xC1, u'а'}, {12, 0xE1, u'А'}, {12, 0xA3, u'ё'}, {12, 0x80, u'─'},
        {13, 0xAF, 0x203E}, {13, 0xE0, u'א'}, {13, 0xFA, u'ת'}, {13, 0xDF, 0x2017},
        {13, 0xA1, u' '}, {13, 0xC0, u' '}, {13, 0xFB, u' '}, {13, 0xFD, u' '}, {13, 0xFE, u' '},
        {14, 0xD0, u'Ğ'}, {14, 0xFD, u'ı'},
        {15, 0xC1, 0x0621}, {15, 0xAC, 0x060C}, {15, 0xA1, u' '}, {15, 0xFF, u' '},
        {16, 0x8A, u'Š'}, {16, 0x9E, u'ž'}, {16, 0xC8, u'Č'}, {16, 0xF0, u'đ'},
        {16, 0xE9, u'é'}, {16, 0x85, 0x0085},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "set " << c.set << " byte " << int(c.byte));
        // Only PrimarySet changes between rows. Map on GR's default designation shows each change
        // at once, with no Initialise in between.
        settings.SetInt(Setting::PrimarySet, c.set);
        EXPECT_EQ(state.Map(c.byte), c.shown);
    }
}

// GR counts as a 128-character set only when such a set is designated into the G set GR invokes. A
// substitution through PrimarySet, a 128-set left outside GR, and the soft set all give false.
TEST_F(CharsetStateTest, GRIsA128SetOnlyWhenDesignatedOne)
{
    struct Case {
        const char* what;
        Arrangement arrange;
        bool is128;
    };
    const Case cases[] = {
        {"defaults", [](CSettings&, CCharsetState&) {}, false},
        {"designated code page 437", [](CSettings&, CCharsetState& s) { s.Designate(2, 10); }, true},
        {"PrimarySet 10 substitutes but does not designate",
         [](CSettings& c, CCharsetState&) { c.SetInt(Setting::PrimarySet, 10); }, false},
        {"SecondarySet 16 for ISO Latin-1",
         [](CSettings& c, CCharsetState& s) { c.SetInt(Setting::SecondarySet, 16); s.Designate(3, 4); s.InvokeGR(3); },
         false},
        {"128-set not in GR", [](CSettings&, CCharsetState& s) { s.Designate(2, 12); s.InvokeGR(1); }, false},
        {"soft set", [](CSettings&, CCharsetState& s) { s.Designate(2, -1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrange(c.arrange);
        EXPECT_EQ(state.IsGRa128Set(), c.is128);
    }
}

TEST_F(CharsetStateTest, CodePage437ShowsC1BytesAsLetters)
{
    // With PrimarySet 10 in GR, C1 byte 0x82 shows a letter instead of staying a control as it
    // does for a 96-set.
    settings.SetInt(Setting::PrimarySet, 10);
    EXPECT_EQ(state.Map(0x82), u'é');
}

TEST_F(CharsetStateTest, NationalDesignationReplacesUntilAsciiIsDesignated)
{
    // DesignateNational records the set in the NRC setting and leaves G0 at 0. Designating ASCII
    // into G0 then clears NRC back to 0.
    state.DesignateNational(0, 6);
    EXPECT_EQ(settings.GetInt(Setting::NRC), 6);
    EXPECT_EQ(state.G(0), 0);
    EXPECT_EQ(MapAll("[\\]{|}~@#"), u"ÄÖÜäöüß§#");
    state.Designate(0, 0);
    EXPECT_EQ(settings.GetInt(Setting::NRC), 0);
    EXPECT_EQ(MapAll("[\\]"), u"[\\]");
}

// NRC is written straight into the settings for each row without a reset; 99 names no set, so
// nothing is replaced.
TEST_F(CharsetStateTest, NationalSetsReplaceTheirPositions)
{
    struct Case {
        int nrc;
        std::string_view bytes;
        std::u16string_view shown;
    };
    const Case cases[] = {
        {1, "#@[", u"£@["},
        {2, "@[~", u"§Äß"},
        {3, "`{~^", u"éäüÜ"},
        {4, "@[~{", u"à°¨é"},
        {7, "]`~", u"éùì"},
        {9, "[\\]{|}", u"ÆØÅæøå"},
        {11, "[]{", u"¡¿°"},
        {12, "@`", u"Éé"},
        {13, "#_`~", u"ùèôû"},
        {14, "@[\\]^`{|}~", u"ŽŠĐĆČžšđćč"},
        {99, "#[", u"#["},   // no such set: nothing replaced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nrc);
        settings.SetInt(Setting::NRC, c.nrc);
        EXPECT_EQ(MapAll(c.bytes), c.shown);
    }
}

// The national set replaces ASCII wherever ASCII is invoked, including GR, where 0xDB masks to '['
// and shows Ä. It does not replace DEC Graphic, which is designated in G1 and invoked into GL
// here.
TEST_F(CharsetStateTest, NationalSetAppliesOnlyToAscii)
{
    state.Designate(1, 2);
    state.Designate(2, 0);
    state.DesignateNational(0, 6);
    EXPECT_EQ(state.Map(0xDB), u'Ä');   // ASCII in GR is replaced too
    state.InvokeGL(1);
    EXPECT_EQ(state.Map('['), u'[');
}

TEST_F(CharsetStateTest, NationalRowsHoldOnlyLatinReplacements)
{
    // Every entry of a national row is either the ASCII character at its position or lies in
    // 0xA0–0x17E.
    for (const NationalSet& set : NationalSets()) {
        SCOPED_TRACE(set.name);
        for (size_t i = 0; i < kNationalPositions.size(); ++i) {
            const char16_t c = set.characters[i];
            EXPECT_TRUE(c == kNationalPositions[i] || (c >= 0xA0 && c <= 0x17E)) << i;
        }
    }
}

TEST_F(CharsetStateTest, UpperHalfTextTablesHoldNoControls)
{
    // Tables skipped here have no mapping, are not text sets or are not 96-sets. For the rest,
    // positions 0x20–0x7F must map to printable codes: none below 0x20 and none in 0x7F–0x9F.
    for (const CharsetInfo& set : Charsets()) {
        if (!set.mapping || !set.textSet || set.size != CharsetSize::Set96)
            continue;
        SCOPED_TRACE(set.name);
        for (int p = 0x20; p <= 0x7F; ++p) {
            const uint16_t code = set.Entry(p);
            EXPECT_TRUE(code >= 0x20 && !(code >= 0x7F && code < 0xA0)) << p;
        }
    }
}

TEST_F(CharsetStateTest, SingleShiftAppliesToOneGLByte)
{
    // A pending single shift waits through a GR byte and then applies to exactly one GL byte. Here
    // 'j' goes through G3 as ┘, and the next 'j' is back in GL's ASCII.
    state.Designate(3, 2);
    state.SingleShift(3);
    EXPECT_EQ(state.Map(0xE9), u'é');   // GR bytes leave it pending
    EXPECT_EQ(MapAll("jj"), u"┘j");

    state.Initialise();
    state.SingleShift(2);
    // Single shift 2 maps 'j' (0x6A) as the G2 set's 0xEA, ê.
    EXPECT_EQ(state.Map('j'), u'ê');   // G2 holds DEC Supplement, shown as ISO Latin-1

    // The shift is ignored, so 'j' maps through GL unchanged.
    state.SingleShift(1);   // only G2 and G3 can be shifted
    EXPECT_EQ(state.Map('j'), u'j');
}

TEST_F(CharsetStateTest, OutOfRangeIndexesAreIgnored)
{
    // Indexes outside 0–3 are dropped silently: NRC, GL, GR and the mapping all keep their
    // defaults.
    state.Designate(4, 2);
    state.Designate(-1, 2);
    state.DesignateNational(7, 6);
    state.InvokeGL(4);
    state.InvokeGR(-1);
    EXPECT_EQ(settings.GetInt(Setting::NRC), 0);
    EXPECT_EQ(state.GL(), 0);
    EXPECT_EQ(state.GR(), 2);
    EXPECT_EQ(MapAll("q\xE9"), u"qé");
}

TEST_F(CharsetStateTest, CopyTakesDesignationsInvocationsAndSingleShift)
{
    CCharsetState saved(settings);
    state.Designate(3, 2);
    state.Designate(0, 3);
    state.InvokeGL(1);
    state.InvokeGR(3);
    state.SingleShift(3);
    // Round trip through a second state built on the same settings: CopyFrom restores what
    // Initialise erased, including the pending shift.
    saved.CopyFrom(state);
    state.Initialise();
    state.CopyFrom(saved);
    EXPECT_EQ(state.G(0), 3);
    EXPECT_EQ(state.G(3), 2);
    EXPECT_EQ(state.GL(), 1);
    EXPECT_EQ(state.GR(), 3);
    // The first 'q' uses the pending shift to G3's DEC Graphic. The second uses GL's G1, which
    // also holds set 2, so both show ─.
    EXPECT_EQ(MapAll("qq"), u"──");   // the shift through G3, then GL's G1
}

// Identity means GL shows printable ASCII as itself with no shift pending. DEC Technical and DEC
// Supplement with PrimarySet 0 count, while a national set, DEC Graphic, ISO Latin-1 and the soft
// set do not.
TEST_F(CharsetStateTest, PrintableIdentityOnlyWhenGLShowsPlainAscii)
{
    struct Case {
        const char* what;
        Arrangement arrange;
        bool identity;
    };
    const Case cases[] = {
        {"defaults", [](CSettings&, CCharsetState&) {}, true},
        {"national set", [](CSettings&, CCharsetState& s) { s.DesignateNational(0, 1); }, false},
        {"DEC Technical", [](CSettings&, CCharsetState& s) { s.Designate(0, 3); }, true},
        {"DEC Graphic", [](CSettings&, CCharsetState& s) { s.Designate(0, 2); }, false},
        {"single shift pending", [](CSettings&, CCharsetState& s) { s.SingleShift(3); }, false},
        {"ISO Latin-1", [](CSettings&, CCharsetState& s) { s.InvokeGL(2); }, false},
        {"DEC Supplement shown as ASCII",
         [](CSettings& c, CCharsetState& s) { c.SetInt(Setting::PrimarySet, 0); s.InvokeGL(2); }, true},
        {"soft set", [](CSettings&, CCharsetState& s) { s.Designate(0, -1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrange(c.arrange);
        EXPECT_EQ(state.IsPrintableIdentity(), c.identity);
        // When identity is claimed, mapping printable ASCII confirms it byte for byte.
        if (c.identity) {
            EXPECT_EQ(MapAll(" AZaz~"), u" AZaz~");
        }
    }
}

// Rows trace ReverseMap: é goes through GR's ISO Latin-1 as 0xE9, and through GL as 0x69. With NRC
// 6, ä is sent as '{', its national position. With PrimarySet 10 in GL, é (0x82 in GR) is sent as
// 0x02. Controls pass unchanged. € is not sent, though code page 1252 holds it in one byte, and 中
// is not sent.
TEST_F(CharsetStateTest, TypedCharactersBecomeHostBytes)
{
    struct Case {
        const char* what;
        Arrangement arrange;
        char16_t typed;
        std::vector<uint8_t> sent;
    };
    const Case cases[] = {
        {"ASCII", [](CSettings&, CCharsetState&) {}, u'a', {'a'}},
        {"é through GR's ISO Latin-1", [](CSettings&, CCharsetState&) {}, u'é', {0xE9}},
        {"national: é is sent as itself", [](CSettings&, CCharsetState& s) { s.DesignateNational(0, 6); }, u'é',
         {0xE9}},
        {"national: ä is sent as {", [](CSettings&, CCharsetState& s) { s.DesignateNational(0, 6); }, u'ä', {'{'}},
        {"national: [ is sent as itself", [](CSettings&, CCharsetState& s) { s.DesignateNational(0, 6); }, u'[', {'['}},
        {"DEC Graphic in GL counts as ASCII", [](CSettings&, CCharsetState& s) { s.Designate(0, 2); }, u'q', {'q'}},
        {"soft set in GL counts as ASCII", [](CSettings&, CCharsetState& s) { s.Designate(0, -1); }, u'q', {'q'}},
        {"ISO Latin-1 in GL", [](CSettings&, CCharsetState& s) { s.InvokeGL(2); }, u'é', {0x69}},
        {"code page in GL", [](CSettings& c, CCharsetState& s) { c.SetInt(Setting::PrimarySet, 10); s.InvokeGL(2); },
         u'é', {0x02}},
        {"PrimarySet 5 in GR", [](CSettings& c, CCharsetState&) { c.SetInt(Setting::PrimarySet, 5); }, u'Ł', {0xA3}},
        {"PrimarySet 10 in GR", [](CSettings& c, CCharsetState&) { c.SetInt(Setting::PrimarySet, 10); }, u'ü', {0x81}},
        {"UPSS for DEC Graphic in GR",
         [](CSettings& c, CCharsetState& s) { c.SetInt(Setting::UPSS, 5); s.Designate(2, 2); }, u'Ł', {0xA3}},
        {"GR's own text set, even shown as DEC Graphic",
         [](CSettings& c, CCharsetState& s) {
             // GR's designated ISO Latin-1 is shown as DEC Graphic here, so ┘, DEC Graphic's 'j'
             // (0x6A), is sent through GR as 0xEA rather than through UPSS.
             c.SetInt(Setting::SecondarySet, 2);
             c.SetInt(Setting::UPSS, 5);
             s.Designate(2, 4);
         },
         u'┘', {0xEA}},
        {"UPSS for the soft set in GR", [](CSettings&, CCharsetState& s) { s.Designate(2, -1); }, u'é', {0xE9}},
        {"ASCII in GR", [](CSettings&, CCharsetState& s) { s.InvokeGL(2); s.Designate(3, 0); s.InvokeGR(3); }, u'a',
         {0xE1}},
        {"C0 control", [](CSettings&, CCharsetState& s) { s.InvokeGL(2); }, u'\r', {'\r'}},
        {"C1 control", [](CSettings&, CCharsetState&) {}, 0x85, {0x85}},
        {"single byte of the ANSI code page is not sent", [](CSettings&, CCharsetState&) {}, u'€', {}},
        {"character of no code page", [](CSettings&, CCharsetState&) {}, u'中', {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrange(c.arrange);
        EXPECT_EQ(Typed(c.typed), c.sent);
    }
}

TEST_F(CharsetStateTest, TypedDoubleByteCharacterIsSentInTheAnsiCodePage)
{
    // Under code page 936, 中 leaves as its two bytes, while a lone high surrogate converts to
    // nothing.
    SetAnsiCodePage(936);
    EXPECT_EQ(Typed(u'中'), (std::vector<uint8_t>{0xD6, 0xD0}));
    EXPECT_EQ(Typed(u'\xD800'), std::vector<uint8_t>{});   // a lone surrogate converts to nothing
}

TEST_F(CharsetStateTest, AnsiConversionFollowsTheCodePage)
{
    struct Case {
        int codePage;
        char16_t w;
        std::string bytes;
    };
    const Case cases[] = {
        {1252, u'€', "\x80"}, {1252, u'é', "\xE9"}, {1252, u'中', ""},
        {936, u'中', "\xD6\xD0"}, {932, u'中', "\x92\x86"}, {950, u'中', "\xA4\xA4"}, {949, u'한', "\xC7\xD1"},
        {1250, u'Ł', "\xA3"}, {99999, u'a', ""},
    };
    // An empty expectation means the page cannot convert the character; 99999 is no page, so even
    // 'a' fails. The round trip back through FromAnsi is checked only when bytes were produced.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " " << int(c.w));
        SetAnsiCodePage(c.codePage);
        EXPECT_EQ(ToAnsi(c.w), c.bytes);
        if (!c.bytes.empty()) {
            EXPECT_EQ(FromAnsi(c.bytes), std::u16string(1, c.w));
        }
    }
}

TEST_F(CharsetStateTest, AnsiTextThatDoesNotDecodeGivesReplacements)
{
    // A trailing lead byte with no second byte decodes to U+FFFD. Under a page that does not
    // exist, every byte becomes U+FFFD.
    SetAnsiCodePage(936);
    EXPECT_EQ(FromAnsi("a\xD6\xD0" "b\xD6"), u"a中b\uFFFD");
    SetAnsiCodePage(99999);
    EXPECT_EQ(FromAnsi("ab"), u"\uFFFD\uFFFD");
}

// The converters are shared; concurrent conversions must not disturb each other.
TEST_F(CharsetStateTest, AnsiConversionsRunFromManyThreads)
{
    SetAnsiCodePage(936);
    std::vector<std::thread> threads;
    // Each thread counts mismatches in its own element, so no two threads write the same int. The
    // join loop finishes before the vector is compared.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 500; ++i)
                wrong[t] += ToAnsi(u'中') != "\xD6\xD0" || FromAnsi("\xD6\xD0\xD6") != u"中\uFFFD";
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
