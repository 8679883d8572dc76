// The SSH wire encodings: the examples of RFC 4251 written and read back, every cut-short
// encoding refused without moving the reader, lengths beyond the bytes, mpints in more bytes
// than they need, and name-lists with empty names or characters that no name has.

#include "ssh/SshWire.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// "00 00 00 02 ed cc" as bytes.
Bytes Hex(const std::string& text)
{
    Bytes bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ')
            continue;
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        ++i;
    }
    return bytes;
}

std::string HexOf(std::span<const uint8_t> bytes)
{
    std::string text;
    for (const uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, text.empty() ? "%02x" : " %02x", b);
        text += hex;
    }
    return text;
}

Bytes Written(const std::function<void(CSshWireWriter&)>& write)
{
    CSshWireWriter writer;
    write(writer);
    return {writer.Bytes().begin(), writer.Bytes().end()};
}

// One value of each kind: how it is written, and a read that succeeds on it and says whether
// it read back the same value.
struct EncodingCase {
    const char* name;
    std::function<void(CSshWireWriter&)> write;
    std::function<bool(CSshWireReader&)> readsBack;
    std::string wire;
};

template <typename Value> bool Equals(const std::optional<Value>& read, const Value& expected)
{
    return read && *read == expected;
}

EncodingCase Mpint(const char* name, const char* value, std::string wire)
{
    const CryptoPP::Integer number(value);
    return {name, [number](CSshWireWriter& w) { w.AppendMpint(number); },
            [number](CSshWireReader& r) { return Equals(r.ReadMpint(), number); }, std::move(wire)};
}

EncodingCase NameList(const char* name, std::vector<std::string> names, std::string wire)
{
    return {name, [names](CSshWireWriter& w) { w.AppendNameList(names); },
            [names](CSshWireReader& r) { return Equals(r.ReadNameList(), names); }, std::move(wire)};
}

// The examples of RFC 4251 section 5, and a few more of each kind.
const std::vector<EncodingCase>& EncodingCases()
{
    static const std::vector<EncodingCase> cases = {
        {"byte", [](CSshWireWriter& w) { w.AppendByte(0x9c); },
         [](CSshWireReader& r) { return Equals(r.ReadByte(), uint8_t{0x9c}); }, "9c"},
        {"boolean true", [](CSshWireWriter& w) { w.AppendBoolean(true); },
         [](CSshWireReader& r) { return Equals(r.ReadBoolean(), true); }, "01"},
        {"boolean false", [](CSshWireWriter& w) { w.AppendBoolean(false); },
         [](CSshWireReader& r) { return Equals(r.ReadBoolean(), false); }, "00"},
        {"uint32 699921578", [](CSshWireWriter& w) { w.AppendUint32(699921578); },
         [](CSshWireReader& r) { return Equals(r.ReadUint32(), uint32_t{699921578}); }, "29 b7 f4 aa"},
        {"string \"testing\"", [](CSshWireWriter& w) { w.AppendString("testing"); },
         [](CSshWireReader& r) { return Equals(r.ReadString(), CByteBlock("testing")); },
         "00 00 00 07 74 65 73 74 69 6e 67"},
        {"empty string", [](CSshWireWriter& w) { w.AppendString(""); },
         [](CSshWireReader& r) { return Equals(r.ReadString(), CByteBlock()); }, "00 00 00 00"},
        {"string from a byte block", [](CSshWireWriter& w) { w.AppendString(CByteBlock(Hex("00 ff 0a"))); },
         [](CSshWireReader& r) { return Equals(r.ReadString(), CByteBlock(Hex("00 ff 0a"))); },
         "00 00 00 03 00 ff 0a"},
        Mpint("mpint 0", "0", "00 00 00 00"),
        Mpint("mpint 9a378f9b2e332a7", "9a378f9b2e332a7h", "00 00 00 08 09 a3 78 f9 b2 e3 32 a7"),
        Mpint("mpint 80", "80h", "00 00 00 02 00 80"),
        Mpint("mpint -1234", "-1234h", "00 00 00 02 ed cc"),
        Mpint("mpint -deadbeef", "-deadbeefh", "00 00 00 05 ff 21 52 41 11"),
        Mpint("mpint -1", "-1", "00 00 00 01 ff"),
        Mpint("mpint -80", "-80h", "00 00 00 01 80"),
        Mpint("mpint 7f", "7fh", "00 00 00 01 7f"),
        NameList("name-list ()", {}, "00 00 00 00"),
        NameList("name-list (\"zlib\")", {"zlib"}, "00 00 00 04 7a 6c 69 62"),
        NameList("name-list (\"zlib\", \"none\")", {"zlib", "none"}, "00 00 00 09 7a 6c 69 62 2c 6e 6f 6e 65"),
    };
    return cases;
}

TEST(SshWire, EncodingsAsWrittenAndRead)
{
    for (const EncodingCase& c : EncodingCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HexOf(Written(c.write)), HexOf(Hex(c.wire)));
        const Bytes wire = Hex(c.wire);
        CSshWireReader reader(wire);
        EXPECT_TRUE(c.readsBack(reader));
        EXPECT_EQ(reader.Remaining(), 0u);
    }
}

// Behind one byte already read, every encoding cut anywhere short is refused and the reader
// stays just behind that byte; the whole encoding then still reads.
TEST(SshWire, CutShortReadsConsumeNothing)
{
    for (const EncodingCase& c : EncodingCases()) {
        SCOPED_TRACE(c.name);
        Bytes wire = Hex(c.wire);
        wire.insert(wire.begin(), 0x42);
        for (size_t cut = 1; cut < wire.size(); ++cut) {
            SCOPED_TRACE(cut);
            CSshWireReader reader(std::span<const uint8_t>(wire).first(cut));
            ASSERT_TRUE(reader.ReadByte().has_value());
            EXPECT_FALSE(c.readsBack(reader));
            EXPECT_EQ(reader.Position(), 1u);
        }
        CSshWireReader whole(wire);
        ASSERT_TRUE(whole.ReadByte().has_value());
        EXPECT_TRUE(c.readsBack(whole));
    }
}

// Reads that fail on the bytes given, each leaving the reader where it was.
struct RefusedCase {
    const char* name;
    std::string wire;
    std::function<bool(CSshWireReader&)> read;   // true when something was read
};

bool ReadsString(CSshWireReader& r)
{
    return r.ReadString().has_value();
}
bool ReadsMpint(CSshWireReader& r)
{
    return r.ReadMpint().has_value();
}
bool ReadsMagnitude(CSshWireReader& r)
{
    return r.ReadMpintMagnitude().has_value();
}
bool ReadsNameList(CSshWireReader& r)
{
    return r.ReadNameList().has_value();
}

TEST(SshWire, MalformedValuesAreRefused)
{
    const RefusedCase cases[] = {
        {"a string longer than what is left", "00 00 00 04 61 62 63", ReadsString},
        {"a string of length 0xffffffff", "ff ff ff ff 61 62 63", ReadsString},
        {"a string of length 0x80000000", "80 00 00 00 61", ReadsString},
        {"a name-list longer than what is left", "00 00 01 00 61", ReadsNameList},
        {"an mpint longer than what is left", "ff ff ff f0 01", ReadsMpint},
        {"zero as one zero byte", "00 00 00 01 00", ReadsMpint},
        {"a redundant leading zero byte", "00 00 00 02 00 7f", ReadsMpint},
        {"two leading zero bytes", "00 00 00 03 00 00 80", ReadsMpint},
        {"a redundant leading ff byte", "00 00 00 02 ff 80", ReadsMpint},
        {"a redundant leading zero byte, as a magnitude", "00 00 00 02 00 7f", ReadsMagnitude},
        {"a negative mpint as a magnitude", "00 00 00 02 ed cc", ReadsMagnitude},
        {"-1 as a magnitude", "00 00 00 01 ff", ReadsMagnitude},
        {"a trailing comma", "00 00 00 02 61 2c", ReadsNameList},
        {"a leading comma", "00 00 00 02 2c 61", ReadsNameList},
        {"two commas in a row", "00 00 00 04 61 2c 2c 62", ReadsNameList},
        {"only a comma", "00 00 00 01 2c", ReadsNameList},
        {"a space in a name", "00 00 00 03 61 20 62", ReadsNameList},
        {"a NUL in a name", "00 00 00 03 61 00 62", ReadsNameList},
        {"a control character in a name", "00 00 00 02 61 0a", ReadsNameList},
        {"DEL in a name", "00 00 00 01 7f", ReadsNameList},
        {"a byte beyond US-ASCII in a name", "00 00 00 02 61 e9", ReadsNameList},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes wire = Hex(c.wire);
        CSshWireReader reader(wire);
        EXPECT_FALSE(c.read(reader));
        EXPECT_EQ(reader.Position(), 0u);
        EXPECT_EQ(reader.Remaining(), wire.size());
    }
}

TEST(SshWire, AnyNonZeroByteIsTrue)
{
    const Bytes wire = Hex("02 ff 00");
    CSshWireReader reader(wire);
    EXPECT_EQ(reader.ReadBoolean(), true);
    EXPECT_EQ(reader.ReadBoolean(), true);
    EXPECT_EQ(reader.ReadBoolean(), false);
    EXPECT_FALSE(reader.ReadBoolean().has_value());
}

TEST(SshWire, SkipStopsAtTheEnd)
{
    const Bytes wire = Hex("01 02 03");
    CSshWireReader reader(wire);
    EXPECT_TRUE(reader.Skip(2));
    EXPECT_FALSE(reader.Skip(2));
    EXPECT_EQ(reader.Position(), 2u);
    EXPECT_TRUE(reader.Skip(1));
    EXPECT_EQ(reader.Remaining(), 0u);
}

struct MagnitudeCase {
    const char* name;
    std::string magnitude;   // as given to the writer
    std::string wire;
    std::string readBack;    // the magnitude the reader gives
};

// A magnitude loses its leading zero bytes and gains a sign byte where its top bit is set.
TEST(SshWire, MpintFromAndToMagnitude)
{
    const MagnitudeCase cases[] = {
        {"empty", "", "00 00 00 00", ""},
        {"zero bytes only", "00 00", "00 00 00 00", ""},
        {"top bit clear", "7f 01", "00 00 00 02 7f 01", "7f 01"},
        {"top bit set", "80", "00 00 00 02 00 80", "80"},
        {"leading zeros, top bit set", "00 00 9a 37", "00 00 00 03 00 9a 37", "9a 37"},
    };
    for (const MagnitudeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes wire = Written([&](CSshWireWriter& w) { w.AppendMpintMagnitude(Hex(c.magnitude)); });
        EXPECT_EQ(HexOf(wire), HexOf(Hex(c.wire)));
        CSshWireReader reader(wire);
        const std::optional<CByteBlock> magnitude = reader.ReadMpintMagnitude();
        ASSERT_TRUE(magnitude);
        EXPECT_EQ(HexOf(magnitude->Bytes()), HexOf(Hex(c.readBack)));
    }
}

TEST(SshWire, WriterRefusesNamesThatCannotBeRead)
{
    for (const std::string& bad : {std::string(), std::string("a,b"), std::string("a b"), std::string("\xe9")}) {
        SCOPED_TRACE(bad);
        CSshWireWriter writer;
        EXPECT_THROW(writer.AppendNameList(std::vector<std::string>{"ok", bad}), std::invalid_argument);
    }
}

// Cutting a block keeps its bytes where they are; a block can take a part of itself.
TEST(ByteBlock, TruncateInPlaceAndAssignFromItself)
{
    CByteBlock block(Hex("01 02 03 04 05"));
    const uint8_t* storage = block.Data();
    block.Truncate(3);
    EXPECT_EQ(block.Data(), storage);
    EXPECT_EQ(HexOf(block.Bytes()), "01 02 03");
    block.Truncate(4);
    EXPECT_EQ(block.Length(), 3u);
    block.Assign(block.Bytes().subspan(1));
    EXPECT_EQ(HexOf(block.Bytes()), "02 03");
}

} // namespace
