// The Telnet receive filter and the client's answers to negotiation, without a network:
// commands removed from the data (also when split anywhere between receives), CR NUL, IAC
// IAC, subnegotiations up to and beyond the buffer, and the answer to every kind of request.

#include "settings/CSettings.h"
#include "transport/CTelnetFilter.h"
#include "transport/CTelnetOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Records each command as "neg VERB OPTION" or "sub OPTION xx xx ..." (bytes in hex).
class RecordingCommands : public ITelnetCommands {
public:
    // Verb and option are recorded as decimal numbers, so the filter reporting WILL ECHO shows up
    // as "neg 251 1" in the cases below. Entries keep the order in which the filter calls back.
    void Negotiate(uint8_t verb, uint8_t option) override
    {
        seen.push_back("neg " + std::to_string(verb) + " " + std::to_string(option));
    }
    // The option stays decimal while each body byte is appended as a space and two lowercase hex
    // digits. Option 24 with body 01 ff 02 gives "sub 24 01 ff 02", and an empty body gives just
    // "sub 31".
    void Subnegotiate(uint8_t option, const uint8_t* data, size_t n) override
    {
        std::string text = "sub " + std::to_string(option);
        for (size_t i = 0; i < n; ++i) {
            // Four characters hold the space, two hex digits and the terminating NUL; a uint8_t
            // never needs more than two digits.
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", data[i]);
            text += hex;
        }
        seen.push_back(text);
    }
    // Commands in the order they were reported; FilterParts copies this out once every part has
    // been filtered.
    std::vector<std::string> seen;
};

// The data bytes the filter kept, joined over all parts, and every command it reported.
struct Filtered {
    std::string data;
    std::vector<std::string> commands;
};

// Filters `parts` one after the other through one filter.
Filtered FilterParts(const std::vector<std::string>& parts, CTelnetFilter& filter)
{
    // Only one RecordingCommands is used for all parts, so a command split between parts appears
    // once in the result.
    Filtered out;
    RecordingCommands commands;
    // Each part is taken by value because Filter works on the buffer in place. Afterwards only its
    // first `kept` bytes are data, and they are what gets appended.
    for (std::string part : parts) {
        // The same filter object is passed for every part, so its parsing state carries across
        // part boundaries, as it would across receives.
        const size_t kept = filter.Filter(reinterpret_cast<uint8_t*>(part.data()), part.size(), commands);
        out.data.append(part, 0, kept);
    }
    out.commands = commands.seen;
    return out;
}

// One whole input stream with the data and commands it must yield, whatever way it is split.
struct FilterCase {
    const char* name;
    std::string input;
    std::string data;
    std::vector<std::string> commands;
};

// Built once and shared by the whole-stream test and the split test, so each case is checked
// whole, at every split point and one byte at a time.
const std::vector<FilterCase>& FilterCases()
{
    using namespace std::string_literals;
    // The s suffix keeps embedded NUL bytes, which a plain C string would stop at. Splitting a
    // literal, as in "\xff\xff" "b", stops b being read as another hex digit.
    static const std::vector<FilterCase> cases = {
        {"plain data", "hello\r\n"s, "hello\r\n"s, {}},
        {"IAC IAC is one 255", "a\xff\xff" "b"s, "a\xff" "b"s, {}},
        {"CR NUL is CR", "a\r\0b"s, "a\rb"s, {}},
        {"CR LF stays", "a\r\nb"s, "a\r\nb"s, {}},
        {"CR CR NUL", "\r\r\0x"s, "\r\rx"s, {}},
        {"NUL without CR is data", "a\0b"s, "a\0b"s, {}},
        {"CR then IAC WILL ECHO", "\r\xff\xfb\x01x"s, "\rx"s, {"neg 251 1"}},
        {"CR then IAC IAC", "\r\xff\xff"s, "\r\xff"s, {}},
        {"every verb", "\xff\xfb\x01\xff\xfc\x03\xff\xfd\x18\xff\xfe\x1f"s, ""s,
         {"neg 251 1", "neg 252 3", "neg 253 24", "neg 254 31"}},
        {"NOP, GA and other commands are dropped", "a\xff\xf1" "b\xff\xf9" "c\xff\xf0" "d"s, "abcd"s, {}},
        {"terminal type request", "\xff\xfa\x18\x01\xff\xf0"s, ""s, {"sub 24 01"}},
        {"IAC IAC inside a subnegotiation", "\xff\xfa\x18\x01\xff\xff\x02\xff\xf0"s, ""s, {"sub 24 01 ff 02"}},
        {"IAC and another byte inside a subnegotiation", "\xff\xfa\x18\x01\xff\x05\xff\xf0"s, ""s, {"sub 24 01 ff 05"}},
        {"empty subnegotiation", "\xff\xfa\x1f\xff\xf0"s, ""s, {"sub 31"}},
        {"CR and NUL inside a subnegotiation are kept", "\xff\xfa\x18\r\0\xff\xf0"s, ""s, {"sub 24 0d 00"}},
        {"data around commands", "ab\xff\xfb\x01" "cd\xff\xfa\x18\x01\xff\xf0" "ef\r\0g"s, "abcdef\rg"s,
         {"neg 251 1", "sub 24 01"}},
    };
    return cases;
}

TEST(TelnetFilter, RemovesCommandsFromTheData)
{
    for (const FilterCase& c : FilterCases()) {
        SCOPED_TRACE(c.name);
        CTelnetFilter filter;
        const Filtered out = FilterParts({c.input}, filter);
        EXPECT_EQ(out.data, c.data);
        EXPECT_EQ(out.commands, c.commands);
        // After each complete stream the filter must be back in the data state, so no case may
        // leave a command half parsed.
        EXPECT_EQ(filter.CurrentState(), CTelnetFilter::State::Data);
    }
}

// The state is kept across receives: every split of every stream gives what the whole gives,
// and so does a stream that arrives one byte at a time.
TEST(TelnetFilter, AnySplitBetweenReceivesGivesTheSameResult)
{
    for (const FilterCase& c : FilterCases()) {
        SCOPED_TRACE(c.name);
        // The split runs from 0 to the size inclusive, so both an empty first part and an empty
        // second part are tried; a 5-byte input is split six ways.
        for (size_t split = 0; split <= c.input.size(); ++split) {
            SCOPED_TRACE(split);
            CTelnetFilter filter;
            const Filtered out = FilterParts({c.input.substr(0, split), c.input.substr(split)}, filter);
            EXPECT_EQ(out.data, c.data);
            EXPECT_EQ(out.commands, c.commands);
        }
        // One part per byte is the finest split: every multi-byte command then crosses a receive
        // boundary.
        std::vector<std::string> bytes;
        for (const char b : c.input)
            bytes.emplace_back(1, b);
        CTelnetFilter filter;
        const Filtered out = FilterParts(bytes, filter);
        EXPECT_EQ(out.data, c.data);
        EXPECT_EQ(out.commands, c.commands);
    }
}

struct OverflowCase {
    const char* name;
    // Length of the body alone; the IAC SB 24 before it and the IAC SE after it are not counted.
    size_t length;    // bytes between IAC SB 24 and IAC SE
    bool delivered;
};

// A subnegotiation that fits the buffer is handed on; a longer one is consumed to its IAC SE
// and dropped whole, and the data and commands after it are intact.
TEST(TelnetFilter, SubnegotiationBeyondTheBufferIsDropped)
{
    // The boundary sits at the buffer size itself: exactly kSubnegotiationSize body bytes are
    // delivered, and one more drops the whole subnegotiation.
    const OverflowCase cases[] = {
        {"fits", CTelnetFilter::kSubnegotiationSize, true},
        {"one byte too many", CTelnetFilter::kSubnegotiationSize + 1, false},
        {"far too long", 100000, false},
    };
    for (const OverflowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body(c.length, 'x');
        // The body begins with 01 like a terminal type request, and the rest is filler.
        body[0] = '\x01';
        // The stream is data a, the long subnegotiation, data b, a short subnegotiation, data c,
        // then a negotiation. Whether or not the long one is dropped, the data must be "abc" and
        // the last two commands must be intact.
        const std::string input = "a\xff\xfa\x18" + body + "\xff\xf0" "b\xff\xfa\x18\x01\xff\xf0" "c\xff\xfd\x01";
        CTelnetFilter filter;
        const Filtered out = FilterParts({input}, filter);
        EXPECT_EQ(out.data, "abc");
        const std::vector<std::string> after = {"sub 24 01", "neg 253 1"};
        // When delivered, the long subnegotiation is the first of three commands; otherwise only
        // the two after it remain.
        ASSERT_EQ(out.commands.size(), after.size() + (c.delivered ? 1 : 0));
        if (c.delivered) {
            // The record is "sub 24" plus three characters per body byte, so a delivered body of n
            // bytes gives a record of 6 + 3n characters.
            EXPECT_EQ(out.commands.front().size(), std::string("sub 24").size() + 3 * c.length);
        }
        // Whatever happened to the long subnegotiation, the last two records must be exactly the
        // commands that followed it.
        EXPECT_EQ(std::vector<std::string>(out.commands.end() - 2, out.commands.end()), after);
    }
}

// IAC IAC inside a subnegotiation takes one byte of the buffer, IAC and another byte two.
TEST(TelnetFilter, EscapedBytesCountTowardsTheBuffer)
{
    std::string doubledIacs;   // fills the buffer exactly
    std::string pairs;         // one pair too many
    // kSubnegotiationSize IAC IAC pairs decode to kSubnegotiationSize bytes of 255, exactly
    // filling the buffer, so this one is delivered.
    for (size_t i = 0; i < CTelnetFilter::kSubnegotiationSize; ++i)
        doubledIacs += "\xff\xff";
    // There are kSubnegotiationSize / 2 + 1 pairs of IAC 05, each counting two bytes. That is more
    // than the buffer holds for an even or an odd size.
    for (size_t i = 0; i <= CTelnetFilter::kSubnegotiationSize / 2; ++i)
        pairs += "\xff\x05";
    // One filter serves both streams; the first ends with IAC SE, so the second starts from the
    // data state.
    CTelnetFilter filter;
    EXPECT_EQ(FilterParts({"\xff\xfa\x18" + doubledIacs + "\xff\xf0"}, filter).commands.size(), 1u);
    // The overlong subnegotiation is dropped, so no command at all is reported.
    EXPECT_TRUE(FilterParts({"\xff\xfa\x18" + pairs + "\xff\xf0"}, filter).commands.empty());
}

// ---------------------------------------------------------------------------------------
// Answers

using Requests = std::vector<std::pair<uint8_t, uint8_t>>;

struct NegotiationCase {
    const char* name;
    // The LocalEcho setting before the requests; in these cases 1 means the client echoes and 0
    // that the host does.
    int32_t localEcho;   // before
    Requests requests;
    std::string answers;   // all answers, in order
    int32_t localEchoAfter;
};

TEST(TelnetOptions, AnswersEveryRequest)
{
    using namespace std::string_literals;
    constexpr uint8_t WILL = TELNET_WILL, WONT = TELNET_WONT, DO = TELNET_DO, DONT = TELNET_DONT;
    const NegotiationCase cases[] = {
        {"WILL ECHO: the host echoes", 1, {{WILL, 1}}, "\xff\xfd\x01"s, 0},
        {"WILL ECHO when the host echoes already: answered once", 0, {{WILL, 1}, {WILL, 1}}, "\xff\xfd\x01"s, 0},
        {"WILL ECHO that changes the mode twice is answered twice", 1, {{WILL, 1}, {WILL, 1}, {WILL, 1}},
         "\xff\xfd\x01\xff\xfd\x01"s, 0},
        {"DO ECHO: the client echoes", 0, {{DO, 1}}, "\xff\xfb\x01"s, 1},
        {"WONT ECHO: the client echoes", 0, {{WONT, 1}}, "\xff\xfe\x01"s, 1},
        {"DONT ECHO: the host echoes", 1, {{DONT, 1}}, "\xff\xfc\x01"s, 0},
        {"DO ECHO repeated with local echo on", 1, {{DO, 1}, {DO, 1}}, "\xff\xfb\x01"s, 1},
        {"a change is always answered, then a repetition once", 0, {{DO, 1}, {WILL, 1}, {DO, 1}, {DO, 1}, {DO, 1}},
         "\xff\xfb\x01\xff\xfd\x01\xff\xfb\x01\xff\xfb\x01"s, 1},
        {"DO TERMINAL-TYPE", 0, {{DO, 24}}, "\xff\xfb\x18"s, 0},
        {"other TERMINAL-TYPE requests get nothing", 0, {{WILL, 24}, {WONT, 24}, {DONT, 24}}, ""s, 0},
        {"DO NAWS sends the size at once", 0, {{DO, 31}}, "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s, 0},
        {"other NAWS requests get nothing", 0, {{WILL, 31}, {WONT, 31}, {DONT, 31}}, ""s, 0},
        {"DO for another option is refused", 0, {{DO, 3}}, "\xff\xfc\x03"s, 0},
        {"WILL for another option is refused", 0, {{WILL, 3}}, "\xff\xfe\x03"s, 0},
        {"WONT and DONT for another option get nothing", 0, {{WONT, 3}, {DONT, 3}, {DONT, 0}}, ""s, 0},
        {"DO TERMINAL-TYPE again changes nothing and gets nothing", 0, {{DO, 24}, {DO, 24}, {DO, 24}},
         "\xff\xfb\x18"s, 0},
        {"DONT TERMINAL-TYPE gives it up, DO offers it again", 0, {{DO, 24}, {DONT, 24}, {DONT, 24}, {DO, 24}},
         "\xff\xfb\x18\xff\xfc\x18\xff\xfb\x18"s, 0},
        {"DO NAWS again sends nothing more", 0, {{DO, 31}, {DO, 31}},
         "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s, 0},
        {"a refused request repeated is refused once", 0, {{DO, 3}, {DO, 3}, {WILL, 3}, {WILL, 3}, {DO, 3}},
         "\xff\xfc\x03\xff\xfe\x03"s, 0},
        {"a refused request withdrawn and made again is refused again", 0,
         {{WILL, 3}, {WONT, 3}, {WILL, 3}, {DO, 3}, {DONT, 3}, {DO, 3}},
         "\xff\xfe\x03\xff\xfe\x03\xff\xfc\x03\xff\xfc\x03"s, 0},
        {"what busybox's telnetd asks", 0, {{DO, 1}, {DO, 31}, {WILL, 1}, {WILL, 3}},
         "\xff\xfb\x01" "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0" "\xff\xfd\x01" "\xff\xfe\x03"s, 0},
        {"not a verb", 0, {{TELNET_SB, 1}, {0, 24}}, ""s, 0},
    };
    // Fresh settings and options for every case, so only the requests earlier in the same case can
    // affect an answer.
    for (const NegotiationCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSettings settings;
        settings.SetInt(Setting::LocalEcho, c.localEcho);
        CTelnetOptions options(settings);
        std::string answers;
        // Negotiate returns the bytes to send, empty when a request gets no answer; joining them
        // checks both content and order.
        for (const auto& [verb, option] : c.requests)
            answers += options.Negotiate(verb, option);
        EXPECT_EQ(answers, c.answers);
        // Echo requests take effect through the LocalEcho setting, which is checked after all
        // requests.
        EXPECT_EQ(settings.GetInt(Setting::LocalEcho), c.localEchoAfter);
    }
}

struct SizeCase {
    int32_t columns;
    int32_t lines;
    std::string size;   // the four size bytes as sent
};

TEST(TelnetOptions, WindowSizeIsTheCurrentOne)
{
    using namespace std::string_literals;
    // Each size is two bytes, high byte first: 132 columns give 00 84. In the last case 255
    // columns give 00 ff ff, with the 255 doubled as in data, and 300 lines give 01 2c.
    const SizeCase cases[] = {
        {132, 24, "\x00\x84\x00\x18"s},
        {80, 72, "\x00\x50\x00\x48"s},
        {255, 300, "\x00\xff\xff\x01\x2c"s},   // a 255 in the size is doubled
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.columns);
        CSettings settings;
        settings.SetInt(Setting::Columns, c.columns);
        settings.SetInt(Setting::Lines, c.lines);
        CTelnetOptions options(settings);
        // A DO NAWS is answered with the WILL followed at once by the size subnegotiation, all in
        // one returned string.
        EXPECT_EQ(options.Negotiate(TELNET_DO, TELOPT_NAWS), "\xff\xfb\x1f\xff\xfa\x1f"s + c.size + "\xff\xf0"s);
    }
}

struct SubnegotiationCase {
    const char* name;
    int32_t termId;
    uint8_t option;
    std::string data;
    std::string answer;
};

TEST(TelnetOptions, TerminalTypeFollowsTermId)
{
    using namespace std::string_literals;
    // TermID 0 to 5 each select a name sent after the IS byte 00, and any other value, negative
    // too, sends no name. A body that is not a SEND, or is empty, is answered without the IS byte,
    // and another option gets nothing at all.
    const SubnegotiationCase cases[] = {
        {"vt420", 0, 24, "\x01"s, "\xff\xfa\x18\x00vt420\xff\xf0"s},
        {"vt320", 1, 24, "\x01"s, "\xff\xfa\x18\x00vt320\xff\xf0"s},
        {"vt220", 2, 24, "\x01"s, "\xff\xfa\x18\x00vt220\xff\xf0"s},
        {"vt102", 3, 24, "\x01"s, "\xff\xfa\x18\x00vt102\xff\xf0"s},
        {"vt101", 4, 24, "\x01"s, "\xff\xfa\x18\x00vt101\xff\xf0"s},
        {"vt100", 5, 24, "\x01"s, "\xff\xfa\x18\x00vt100\xff\xf0"s},
        {"unknown TermID", 6, 24, "\x01"s, "\xff\xfa\x18\x00\xff\xf0"s},
        {"negative TermID", -1, 24, "\x01"s, "\xff\xfa\x18\x00\xff\xf0"s},
        {"SEND with more after it", 0, 24, "\x01xyz"s, "\xff\xfa\x18\x00vt420\xff\xf0"s},
        {"IS from the host", 0, 24, "\x00xterm"s, "\xff\xfa\x18\xff\xf0"s},
        {"empty", 0, 24, ""s, "\xff\xfa\x18\xff\xf0"s},
        {"another option", 0, 31, "\x01"s, ""s},
    };
    for (const SubnegotiationCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSettings settings;
        settings.SetInt(Setting::TermID, c.termId);
        // Subnegotiate is a const member, so it can be called on options declared const here.
        const CTelnetOptions options(settings);
        EXPECT_EQ(options.Subnegotiate(c.option, reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size()),
                  c.answer);
    }
}

} // namespace
