#include "ssh/SshWire.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <stdexcept>

namespace {

constexpr size_t kLengthSize = 4;
constexpr uint8_t kTopBit = 0x80;

uint32_t BigEndian32(std::span<const uint8_t> b)
{
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

// A name of a name-list: printable US-ASCII without the comma that separates the names.
bool IsNameCharacter(uint8_t c)
{
    return c > ' ' && c < 0x7F && c != ',';
}

bool IsName(std::span<const uint8_t> name)
{
    return !name.empty() && std::ranges::all_of(name, IsNameCharacter);
}

// Whether an mpint's content uses no more bytes than its value needs: a leading 0x00 only
// before a byte whose top bit is set, a leading 0xFF only before one whose top bit is clear.
bool IsMinimalMpint(std::span<const uint8_t> content)
{
    if (content.empty())
        return true;
    if (content[0] == 0x00)
        return content.size() > 1 && (content[1] & kTopBit) != 0;
    if (content[0] == 0xFF)
        return content.size() == 1 || (content[1] & kTopBit) == 0;
    return true;
}

bool IsNegativeMpint(std::span<const uint8_t> content)
{
    return !content.empty() && (content[0] & kTopBit) != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Reading

std::optional<std::span<const uint8_t>> CSshWireReader::Peek(size_t offset, size_t n) const
{
    if (offset > Remaining() || n > Remaining() - offset)
        return std::nullopt;
    return m_bytes.subspan(m_position + offset, n);
}

std::optional<std::span<const uint8_t>> CSshWireReader::PeekString(size_t& encodedSize) const
{
    const auto length = Peek(0, kLengthSize);
    if (!length)
        return std::nullopt;
    const uint32_t n = BigEndian32(*length);
    const auto content = Peek(kLengthSize, n);
    if (content)
        encodedSize = kLengthSize + n;
    return content;
}

std::optional<std::span<const uint8_t>> CSshWireReader::PeekMpint(size_t& encodedSize) const
{
    const auto content = PeekString(encodedSize);
    if (!content || !IsMinimalMpint(*content))
        return std::nullopt;
    return content;
}

std::optional<uint8_t> CSshWireReader::ReadByte()
{
    const auto b = Peek(0, 1);
    if (!b)
        return std::nullopt;
    ++m_position;
    return (*b)[0];
}

std::optional<bool> CSshWireReader::ReadBoolean()
{
    const std::optional<uint8_t> b = ReadByte();
    return b ? std::optional<bool>(*b != 0) : std::nullopt;
}

std::optional<uint32_t> CSshWireReader::ReadUint32()
{
    const auto b = Peek(0, kLengthSize);
    if (!b)
        return std::nullopt;
    m_position += kLengthSize;
    return BigEndian32(*b);
}

std::optional<CByteBlock> CSshWireReader::ReadString()
{
    const auto content = ReadStringView();
    if (!content)
        return std::nullopt;
    return CByteBlock(*content);
}

std::optional<std::span<const uint8_t>> CSshWireReader::ReadStringView()
{
    size_t size = 0;
    const auto content = PeekString(size);
    if (content)
        m_position += size;
    return content;
}

std::optional<CryptoPP::Integer> CSshWireReader::ReadMpint()
{
    size_t size = 0;
    const auto content = PeekMpint(size);
    if (!content)
        return std::nullopt;
    m_position += size;
    return CryptoPP::Integer(content->data(), content->size(), CryptoPP::Integer::SIGNED);
}

std::optional<CByteBlock> CSshWireReader::ReadMpintMagnitude()
{
    size_t size = 0;
    const auto content = PeekMpint(size);
    if (!content || IsNegativeMpint(*content))
        return std::nullopt;
    m_position += size;
    const bool signByte = !content->empty() && (*content)[0] == 0x00;
    return CByteBlock(content->subspan(signByte ? 1 : 0));
}

std::optional<std::vector<std::string>> CSshWireReader::ReadNameList()
{
    size_t size = 0;
    const auto content = PeekString(size);
    if (!content)
        return std::nullopt;
    std::vector<std::string> names;
    const std::string_view text(reinterpret_cast<const char*>(content->data()), content->size());
    for (size_t start = 0; !text.empty() && start <= text.size();) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view name = text.substr(start, comma - start);
        if (!IsName({reinterpret_cast<const uint8_t*>(name.data()), name.size()}))
            return std::nullopt;
        names.emplace_back(name);
        start = comma + 1;
    }
    m_position += size;
    return names;
}

bool CSshWireReader::Skip(size_t n)
{
    if (!Peek(0, n))
        return false;
    m_position += n;
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing

void CSshWireWriter::AppendByte(uint8_t value)
{
    m_bytes.push_back(value);
}

void CSshWireWriter::AppendBoolean(bool value)
{
    AppendByte(value ? 1 : 0);
}

void CSshWireWriter::AppendUint32(uint32_t value)
{
    for (const int shift : {24, 16, 8, 0})
        AppendByte(static_cast<uint8_t>(value >> shift));
}

void CSshWireWriter::AppendString(std::span<const uint8_t> bytes)
{
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("SSH string of more than 4 GiB");
    AppendUint32(static_cast<uint32_t>(bytes.size()));
    AppendRaw(bytes);
}

void CSshWireWriter::AppendString(std::string_view text)
{
    AppendString({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void CSshWireWriter::AppendMpint(const CryptoPP::Integer& value)
{
    if (value.IsZero()) {
        AppendUint32(0);
        return;
    }
    std::vector<uint8_t> content(value.MinEncodedSize(CryptoPP::Integer::SIGNED));
    value.Encode(content.data(), content.size(), CryptoPP::Integer::SIGNED);
    AppendString(content);
}

void CSshWireWriter::AppendMpintMagnitude(std::span<const uint8_t> magnitude)
{
    const auto first = std::ranges::find_if(magnitude, [](uint8_t b) { return b != 0; });
    const std::span<const uint8_t> significant(first, magnitude.end());
    const bool signByte = !significant.empty() && (significant[0] & kTopBit) != 0;
    AppendUint32(static_cast<uint32_t>(significant.size() + (signByte ? 1 : 0)));
    if (signByte)
        AppendByte(0);
    AppendRaw(significant);
}

void CSshWireWriter::AppendNameList(std::span<const std::string> names)
{
    std::string joined;
    for (const std::string& name : names) {
        if (!IsName({reinterpret_cast<const uint8_t*>(name.data()), name.size()}))
            throw std::invalid_argument("not an SSH name: \"" + name + "\"");
        if (!joined.empty())
            joined += ',';
        joined += name;
    }
    AppendString(joined);
}

void CSshWireWriter::AppendRaw(std::span<const uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}
