#include "settings/CSessionFile.h"

#include "platform/AnsiCodePage.h"
#include "settings/CKeyMap.h"
#include "settings/CSettings.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using LoadResult = CSessionFile::LoadResult;

constexpr std::string_view kMagic = "ZRN V3.00 Setup File";
constexpr std::string_view kOldMagics[] = {"ZRN V2.01 Setup File", "ZRN V2.50 Setup File"};
constexpr uint32_t kKeyTableSize = CKeyMap::kTableSize;
constexpr uint32_t kOldKeyTableSize = 101;
constexpr size_t kReservedBytes = 8;

// Counted-string prefixes: one byte below kLongLength; else kLongLength and 16 bits below
// kWideLength; else kLongLength, kHugeLength and 32 bits. kWideLength announces UTF-16 text.
constexpr uint8_t kLongLength = 0xFF;
constexpr uint16_t kWideLength = 0xFFFE;
constexpr uint16_t kHugeLength = 0xFFFF;

// Virtual-key codes of the older keyboard numbering 1..101 (entry 0 is never used; 0 means
// the old key has no counterpart).
constexpr std::array<uint8_t, kOldKeyTableSize + 1> kOldKeyCodes = {
    0,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    13, 8, 27, 192, 49, 50, 51, 52, 53, 54, 55, 56, 57, 48, 189, 187, 220, 9,
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90,
    219, 221, 187, 222, 188, 190, 191, 32, 45, 36, 33, 46, 35, 34, 38, 37, 40, 39, 144, 111, 106, 109,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 107, 110, 43,
};

bool IsStringArray(const SettingDescriptor& d)
{
    return (d.flags & ARRAY_KIND_MASK) == ARRAY_OF_STRINGS;
}

// ---------------------------------------------------------------------------------------
// Byte streams

class ByteWriter {
public:
    void U8(uint8_t v) { m_out += static_cast<char>(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Bytes(const void* data, size_t length) { m_out.append(static_cast<const char*>(data), length); }

    void CountedString(std::string_view text)
    {
        if (text.size() < kLongLength) {
            U8(static_cast<uint8_t>(text.size()));
        } else if (text.size() < kWideLength) {
            U8(kLongLength);
            U16(static_cast<uint16_t>(text.size()));
        } else {
            U8(kLongLength);
            U16(kHugeLength);
            U32(static_cast<uint32_t>(text.size()));
        }
        Bytes(text.data(), text.size());
    }

    std::string Take() { return std::move(m_out); }

private:
    std::string m_out;
};

// Reads little-endian values. Every read checks what is left, so a short file fails cleanly;
// a read that fails has consumed nothing useful and the caller gives up.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : m_bytes(bytes) {}

    bool U8(uint8_t& v)
    {
        if (m_pos >= m_bytes.size())
            return false;
        v = static_cast<uint8_t>(m_bytes[m_pos++]);
        return true;
    }
    bool U16(uint16_t& v)
    {
        uint8_t low, high;
        if (!U8(low) || !U8(high))
            return false;
        v = static_cast<uint16_t>(low | (high << 8));
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint16_t low, high;
        if (!U16(low) || !U16(high))
            return false;
        v = low | (static_cast<uint32_t>(high) << 16);
        return true;
    }
    bool Bytes(uint64_t length, std::string_view& out)
    {
        if (length > m_bytes.size() - m_pos)
            return false;
        out = m_bytes.substr(m_pos, static_cast<size_t>(length));
        m_pos += static_cast<size_t>(length);
        return true;
    }
    bool Skip(uint64_t length)
    {
        std::string_view ignored;
        return Bytes(length, ignored);
    }

    // A counted string; UTF-16 text is converted to the ANSI code page.
    bool CountedString(std::string& text)
    {
        uint32_t length;
        bool wide;
        std::string_view raw;
        if (!Prefix(length, wide) || !Bytes(wide ? uint64_t{length} * 2 : length, raw))
            return false;
        text = wide ? Utf16ToAnsi(raw) : std::string(raw);
        return true;
    }
    bool SkipCountedString()
    {
        uint32_t length;
        bool wide;
        return Prefix(length, wide) && Skip(wide ? uint64_t{length} * 2 : length);
    }

    // Marks the input as malformed (not merely short) and fails the read.
    bool Malformed()
    {
        m_malformed = true;
        return false;
    }
    LoadResult Failure() const { return m_malformed ? LoadResult::WrongKind : LoadResult::Truncated; }

private:
    // A length prefix, or a UTF-16 marker followed by the prefix of the text's length in units.
    bool Prefix(uint32_t& length, bool& wide)
    {
        bool nested;
        if (!Length(length, wide))
            return false;
        if (!wide)
            return true;
        if (!Length(length, nested))
            return false;
        return !nested || Malformed();
    }

    // One length prefix; `wide` tells that it announces UTF-16 text instead of a length.
    bool Length(uint32_t& length, bool& wide)
    {
        uint8_t first;
        uint16_t second;
        wide = false;
        if (!U8(first))
            return false;
        length = first;
        if (first < kLongLength)
            return true;
        if (!U16(second))
            return false;
        length = second;
        wide = second == kWideLength;
        return second != kHugeLength || U32(length);
    }

    // Each UTF-16 unit (a surrogate pair as one) becomes its ANSI bytes, or "?" when the code
    // page has no such character.
    static std::string Utf16ToAnsi(std::string_view raw)
    {
        std::string text;
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            const auto unit = static_cast<char16_t>(static_cast<uint8_t>(raw[i]) | static_cast<uint8_t>(raw[i + 1]) << 8);
            const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 3 < raw.size() &&
                              (static_cast<uint8_t>(raw[i + 3]) & 0xFC) == 0xDC;
            const std::string ansi = pair ? std::string() : ToAnsi(unit);
            text += ansi.empty() ? std::string("?") : ansi;
            i += pair ? 2 : 0;
        }
        return text;
    }

    std::string_view m_bytes;
    size_t m_pos = 0;
    bool m_malformed = false;
};

// ---------------------------------------------------------------------------------------
// Settings block, one writer, reader and skipper per setting type (indexed by the type)

void WriteInt(ByteWriter& out, const CSettings& settings, int number)
{
    out.U32(static_cast<uint32_t>(settings.GetInt(number)));
}

void WriteString(ByteWriter& out, const CSettings& settings, int number)
{
    out.CountedString(settings.GetString(number));
}

void WriteBlock(ByteWriter& out, const CSettings& settings, int number)
{
    const uint16_t size = CSettings::Descriptor(number).size;
    out.U16(size);
    out.Bytes(settings.GetBytes(number), size);
}

void WriteArray(ByteWriter& out, const CSettings& settings, int number)
{
    const SettingDescriptor& d = CSettings::Descriptor(number);
    out.U16(d.size);
    out.U8(static_cast<uint8_t>(d.flags & ARRAY_KIND_MASK));
    for (int i = 0; i < d.size; ++i) {
        if (IsStringArray(d))
            out.CountedString(settings.GetArrayString(number, i));
        else
            out.U32(static_cast<uint32_t>(settings.GetArrayInt(number, i)));
    }
}

bool ReadInt(ByteReader& in, CSettings& settings, int number)
{
    uint32_t value;
    if (!in.U32(value))
        return false;
    settings.SetInt(number, static_cast<int32_t>(value));
    return true;
}

bool ReadString(ByteReader& in, CSettings& settings, int number)
{
    std::string text;
    if (!in.CountedString(text))
        return false;
    settings.SetString(number, text);
    return true;
}

// The stored bytes replace the block's first bytes; bytes beyond its size are dropped.
bool ReadBlock(ByteReader& in, CSettings& settings, int number)
{
    uint16_t length;
    std::string_view bytes;
    if (!in.U16(length) || !in.Bytes(length, bytes))
        return false;
    settings.SetBytes(number, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

// Elements are read by the setting's own element kind (the stored kind byte is not
// consulted); elements beyond the array's size are read and dropped.
bool ReadArray(ByteReader& in, CSettings& settings, int number)
{
    const SettingDescriptor& d = CSettings::Descriptor(number);
    uint16_t count;
    uint8_t storedKind;
    if (!in.U16(count) || !in.U8(storedKind))
        return false;
    for (int i = 0; i < count; ++i) {
        const bool kept = i < d.size;
        if (IsStringArray(d)) {
            std::string text;
            if (!in.CountedString(text))
                return false;
            if (kept)
                settings.SetArrayString(number, i, text);
        } else {
            uint32_t value;
            if (!in.U32(value))
                return false;
            if (kept)
                settings.SetArrayInt(number, i, static_cast<int32_t>(value));
        }
    }
    return true;
}

bool SkipInt(ByteReader& in)
{
    return in.Skip(4);
}

bool SkipString(ByteReader& in)
{
    return in.SkipCountedString();
}

bool SkipBlock(ByteReader& in)
{
    uint16_t length;
    return in.U16(length) && in.Skip(length);
}

// Elements by the stored kind; a kind other than integers or strings cannot be stepped over.
bool SkipArray(ByteReader& in)
{
    uint16_t count;
    uint8_t kind;
    if (!in.U16(count) || !in.U8(kind))
        return false;
    if (kind != ARRAY_OF_INTS && kind != ARRAY_OF_STRINGS)
        return in.Malformed();
    if (kind == ARRAY_OF_INTS)
        return in.Skip(uint64_t{count} * 4);
    for (int i = 0; i < count; ++i)
        if (!in.SkipCountedString())
            return false;
    return true;
}

struct TypeHandlers {
    void (*write)(ByteWriter&, const CSettings&, int);
    bool (*read)(ByteReader&, CSettings&, int);
    bool (*skip)(ByteReader&);
};

// Indexed by SettingType.
constexpr TypeHandlers kTypeHandlers[] = {
    {WriteInt, ReadInt, SkipInt},
    {WriteString, ReadString, SkipString},
    {WriteBlock, ReadBlock, SkipBlock},
    {WriteArray, ReadArray, SkipArray},
};

const TypeHandlers& HandlersOf(SettingType type)
{
    return kTypeHandlers[static_cast<size_t>(type)];
}

void WriteSettings(ByteWriter& out, const CSettings& settings)
{
    for (int number = 0; number < settings.Count(); ++number) {
        const SettingDescriptor& d = CSettings::Descriptor(number);
        out.U16(d.id);
        out.U8(static_cast<uint8_t>(d.type));
        HandlersOf(d.type).write(out, settings, number);
    }
    out.U16(0);
}

// A value of a setting this program does not know is stepped over by its stored type; a
// known setting stored with another type fails the load.
bool ReadSettingValue(ByteReader& in, uint16_t id, uint8_t storedType, CSettings& settings)
{
    if (storedType >= std::size(kTypeHandlers))
        return in.Malformed();
    const TypeHandlers& stored = HandlersOf(static_cast<SettingType>(storedType));
    const int number = CSettings::FindById(id);
    if (number < 0)
        return stored.skip(in);
    if (storedType != static_cast<uint8_t>(CSettings::Descriptor(number).type))
        return in.Malformed();
    return stored.read(in, settings, number);
}

bool ReadSettings(ByteReader& in, CSettings& settings)
{
    for (;;) {
        uint16_t id;
        uint8_t type;
        if (!in.U16(id))
            return false;
        if (id == 0)
            return true;
        if (!in.U8(type) || !ReadSettingValue(in, id, type, settings))
            return false;
    }
}

// ---------------------------------------------------------------------------------------
// Key map block

void WriteKeyMap(ByteWriter& out, const CKeyMap& keyMap)
{
    out.U32(kKeyTableSize);
    out.Bytes(keyMap.Table().data(), keyMap.Table().size());
    out.U32(static_cast<uint32_t>(keyMap.Definitions().size()));
    for (const KeyDefinition& d : keyMap.Definitions()) {
        out.U8(d.virtualKey);
        out.U8(d.modifiers);
        out.U8(d.action);
        out.CountedString(d.text);
    }
}

// The virtual-key code a stored key number stands for, directly or through the older
// numbering; 0 when it has none (such entries are read and dropped).
int StoredKeyCode(uint64_t stored, bool oldNumbering)
{
    if (oldNumbering)
        return stored < kOldKeyCodes.size() ? kOldKeyCodes[stored] : 0;
    return stored <= CKeyMap::kTableSize ? static_cast<int>(stored) : 0;
}

// Table entries the file does not cover keep their values. The file's definitions replace
// the map's: appending them to the definitions already there (the defaults of a new session)
// would duplicate those, and a map saved and loaded back would not be the same map.
bool ReadKeyMap(ByteReader& in, CKeyMap& keyMap)
{
    uint32_t tableSize;
    std::string_view table;
    if (!in.U32(tableSize) || !in.Bytes(tableSize, table))
        return false;
    const bool oldNumbering = tableSize == kOldKeyTableSize;
    CKeyMap result;
    result.Clear();
    for (int v = 1; v <= CKeyMap::kTableSize; ++v)
        result.SetTableEntry(v, keyMap.Table()[v - 1]);
    for (size_t i = 0; i < table.size(); ++i)
        result.SetTableEntry(StoredKeyCode(i + 1, oldNumbering), static_cast<uint8_t>(table[i]));

    uint32_t count;
    if (!in.U32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        KeyDefinition d;
        if (!in.U8(d.virtualKey) || !in.U8(d.modifiers) || !in.U8(d.action) || !in.CountedString(d.text))
            return false;
        d.virtualKey = static_cast<uint8_t>(StoredKeyCode(d.virtualKey, oldNumbering));
        if (d.virtualKey != 0)
            result.AppendDefinition(d);
    }
    keyMap = std::move(result);
    return true;
}

// ---------------------------------------------------------------------------------------
// Magic and reserved bytes

LoadResult ReadMagic(ByteReader& in)
{
    std::string magic;
    if (!in.CountedString(magic))
        return in.Failure();
    if (magic == kMagic)
        return LoadResult::Loaded;
    if (std::find(std::begin(kOldMagics), std::end(kOldMagics), magic) != std::end(kOldMagics))
        return LoadResult::OldVersion;
    return LoadResult::WrongKind;
}

bool ReadReserved(ByteReader& in)
{
    std::string_view reserved;
    if (!in.Bytes(kReservedBytes, reserved))
        return false;
    return reserved.back() == 0 || in.Malformed();
}

} // namespace

std::string CSessionFile::Write(const CSettings& settings, const CKeyMap& keyMap)
{
    ByteWriter out;
    out.CountedString(kMagic);
    WriteSettings(out, settings);
    WriteKeyMap(out, keyMap);
    for (size_t i = 0; i < kReservedBytes; ++i)
        out.U8(0);
    return out.Take();
}

CSessionFile::LoadResult CSessionFile::Read(std::string_view bytes, CSettings& settings, CKeyMap& keyMap)
{
    ByteReader in(bytes);
    const LoadResult magic = ReadMagic(in);
    if (magic != LoadResult::Loaded)
        return magic;

    CSettings scratchSettings;
    scratchSettings.CopyFrom(settings);
    CKeyMap scratchKeys = keyMap;
    if (!ReadSettings(in, scratchSettings) || !ReadKeyMap(in, scratchKeys) || !ReadReserved(in))
        return in.Failure();

    settings.CopyFrom(scratchSettings);
    keyMap = std::move(scratchKeys);
    return LoadResult::Loaded;
}

FileResult CSessionFile::Save(const std::string& path, const CSettings& settings, const CKeyMap& keyMap)
{
    return ReplaceRegularFile(path, Write(settings, keyMap), kNewFileMode);
}

// Anything but a regular file of a session file's size is no session file: a device or a
// FIFO could be read for ever.
CSessionFile::LoadResult CSessionFile::Load(const std::string& path, CSettings& settings, CKeyMap& keyMap)
{
    std::string bytes;
    const FileResult read = ReadRegularFile(path, kMaxFileBytes, bytes);
    if (read.status == FileStatus::NotRegular || read.status == FileStatus::TooLarge)
        return LoadResult::WrongKind;
    if (!read)
        return LoadResult::Unreadable;
    return Read(bytes, settings, keyMap);
}

std::string_view CSessionFile::FailureMessage(LoadResult result)
{
    switch (result) {
    case LoadResult::Loaded:
        return {};
    case LoadResult::OldVersion:
        return kOldVersionMessage;
    case LoadResult::Unreadable:
        return kUnreadableMessage;
    case LoadResult::WrongKind:
    case LoadResult::Truncated:
        break;
    }
    return kUnexpectedFormatMessage;
}
