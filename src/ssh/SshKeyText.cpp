#include "ssh/SshKeyText.h"

#include "platform/RegularFile.h"
#include "ssh/SshWire.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/misc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kBase64LineLength = 70;
// Key files are a few kilobytes; anything far larger is not one.
constexpr size_t kMaxKeyFileSize = 64 * 1024;

struct KeyBlockMarkers {
    SshProtocol protocol;
    SshKeyKind kind;
    std::string_view begin;
    std::string_view end;
};

// The SSH1 public key has its one-line form instead.
constexpr KeyBlockMarkers kBlockMarkers[] = {
    {SshProtocol::V2, SshKeyKind::Public, "---- BEGIN SSH2 PUBLIC KEY ----", "---- END SSH2 PUBLIC KEY ----"},
    {SshProtocol::V2, SshKeyKind::Private, "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----",
     "---- END SSH2 ENCRYPTED PRIVATE KEY ----"},
    {SshProtocol::V1, SshKeyKind::Private, "---- BEGIN SSH1 ENCRYPTED PRIVATE KEY ----",
     "---- END SSH1 ENCRYPTED PRIVATE KEY ----"},
};

const KeyBlockMarkers* MarkersFor(SshProtocol protocol, SshKeyKind kind)
{
    const auto found = std::ranges::find_if(
        kBlockMarkers, [&](const KeyBlockMarkers& m) { return m.protocol == protocol && m.kind == kind; });
    return found == std::end(kBlockMarkers) ? nullptr : found;
}

// ---------------------------------------------------------------------------------------
// Base64

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotBase64 = -1;
constexpr int kPad = -2;

constexpr std::array<int, 256> MakeBase64Values()
{
    std::array<int, 256> values{};
    values.fill(kNotBase64);
    for (size_t i = 0; i < kBase64Alphabet.size(); ++i)
        values[static_cast<uint8_t>(kBase64Alphabet[i])] = static_cast<int>(i);
    values['='] = kPad;
    return values;
}
constexpr std::array<int, 256> kBase64Values = MakeBase64Values();

// Collects the characters of one four-character group and gives its bytes: three, or one
// fewer for each character from the first "=" on (a group "A=BC" gives none).
class CBase64Group {
public:
    // False when the group is complete.
    bool Add(int value)
    {
        if (value == kPad && m_pad == kGroupSize)
            m_pad = m_count;
        m_bits = m_bits << 6 | static_cast<uint32_t>(value == kPad ? 0 : value);
        return ++m_count < kGroupSize;
    }
    bool Empty() const { return m_count == 0; }
    // Appends the group's bytes and starts the next group; a group cut short by the end of
    // the text counts as padded.
    void Flush(std::vector<uint8_t>& out)
    {
        const int significant = std::min(m_pad, m_count);
        m_bits <<= 6 * (kGroupSize - m_count);
        for (int i = 0; i < significant - 1; ++i)
            out.push_back(static_cast<uint8_t>(m_bits >> (16 - 8 * i)));
        *this = CBase64Group();
    }

private:
    static constexpr int kGroupSize = 4;
    uint32_t m_bits = 0;
    int m_count = 0;
    int m_pad = kGroupSize;   // position of the first "=", kGroupSize when none
};

// ---------------------------------------------------------------------------------------
// Text layout

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view text)
{
    const auto first = std::ranges::find_if_not(text, IsBlank);
    return text.substr(static_cast<size_t>(first - text.begin()));
}

// The text up to the first line break (or the end).
std::string_view FirstLine(std::string_view text)
{
    return text.substr(0, static_cast<size_t>(std::ranges::find_if(text, IsLineBreak) - text.begin()));
}

// The text behind the first line and its line break (CR LF, LF or CR).
std::string_view AfterLine(std::string_view text)
{
    text.remove_prefix(FirstLine(text).size());
    const size_t breakLength = text.starts_with(kLineEnd) ? 2 : std::min<size_t>(text.size(), 1);
    return text.substr(breakLength);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

// The text behind a header value in double quotes that starts `text`; nullopt when the
// closing quote is missing.
std::optional<std::string_view> AfterQuotedValue(std::string_view text)
{
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return text.substr(i + 1);
    }
    return std::nullopt;
}

// The text behind an unquoted header value that starts `text`: its line, and the next ones
// while a line ends with a backslash.
std::string_view AfterUnquotedValue(std::string_view text)
{
    for (;;) {
        const bool continued = FirstLine(text).ends_with('\\');
        text = AfterLine(text);
        if (!continued)
            return text;
    }
}

// The header lines at the start of a block's inside: the name from "Subject:", and the body
// behind the last header. Nullopt for an unterminated quoted value.
struct KeyBlockHeaders {
    std::optional<std::string> subject;
    std::string_view body;
};

std::optional<KeyBlockHeaders> ReadHeaders(std::string_view text)
{
    KeyBlockHeaders headers;
    for (;;) {
        const std::string_view line = FirstLine(text);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            headers.body = text;
            return headers;
        }
        const std::string_view value = SkipBlanks(text.substr(colon + 1));
        if (EqualsIgnoringCase(line.substr(0, colon), "Subject")) {
            if (!headers.subject)
                headers.subject = std::string(FirstLine(value));
            text = AfterLine(value);
        } else if (value.starts_with('"')) {
            const std::optional<std::string_view> rest = AfterQuotedValue(value);
            if (!rest)
                return std::nullopt;
            text = AfterLine(*rest);
        } else {
            text = AfterUnquotedValue(value);
        }
    }
}

std::optional<SshNamedKey> ParseKeyBlock(std::string_view text, const KeyBlockMarkers& markers)
{
    const size_t begin = text.find(markers.begin);
    if (begin == std::string_view::npos)
        return std::nullopt;
    const size_t insideStart = begin + markers.begin.size();
    const size_t end = text.find(markers.end, insideStart);
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::optional<KeyBlockHeaders> headers = ReadHeaders(AfterLine(text.substr(insideStart, end - insideStart)));
    if (!headers || !headers->subject || headers->subject->empty())
        return std::nullopt;
    CByteBlock blob = DecodeBase64(headers->body);
    if (blob.Empty())
        return std::nullopt;
    return SshNamedKey{*headers->subject, std::move(blob)};
}

std::string FormatKeyBlock(const KeyBlockMarkers& markers, std::span<const uint8_t> blob, std::string_view name)
{
    std::string text(markers.begin);
    text += kLineEnd;
    text += "Subject: ";
    text += name;
    text += kLineEnd;
    const std::string base64 = EncodeBase64(blob);
    for (size_t at = 0; at < base64.size(); at += kBase64LineLength) {
        text += base64.substr(at, kBase64LineLength);
        text += kLineEnd;
    }
    text += markers.end;
    text += kLineEnd;
    return text;
}

// ---------------------------------------------------------------------------------------
// The SSH1 public key line

constexpr unsigned kMinSsh1Bits = 512;
constexpr unsigned kMaxSsh1Bits = 1024;
// Decimal digits of the largest modulus, and more than any exponent below it needs.
constexpr size_t kMaxSsh1Digits = 309;

bool IsDecimal(std::string_view token)
{
    return !token.empty() && std::ranges::all_of(token, [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<CryptoPP::Integer> ParseDecimal(std::string_view token)
{
    if (!IsDecimal(token) || token.size() > kMaxSsh1Digits)
        return std::nullopt;
    return CryptoPP::Integer(std::string(token).c_str());
}

std::optional<unsigned> ParseBits(std::string_view token)
{
    if (!IsDecimal(token))
        return std::nullopt;
    unsigned bits = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), bits);
    if (error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    if (bits < kMinSsh1Bits || bits > kMaxSsh1Bits)
        return std::nullopt;
    return bits;
}

// The first `count` tokens of the first line, separated by spaces and tabs; fewer when the
// line has fewer.
std::vector<std::string_view> Tokens(std::string_view text, size_t count)
{
    std::vector<std::string_view> tokens;
    std::string_view rest = FirstLine(text);
    while (tokens.size() < count && !(rest = SkipBlanks(rest)).empty()) {
        const size_t length = static_cast<size_t>(std::ranges::find_if(rest, IsBlank) - rest.begin());
        tokens.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    return tokens;
}

std::optional<SshNamedKey> ParseSsh1PublicLine(std::string_view text)
{
    const std::vector<std::string_view> tokens = Tokens(text, 4);
    if (tokens.size() < 4)
        return std::nullopt;
    const std::optional<unsigned> bits = ParseBits(tokens[0]);
    const std::optional<CryptoPP::Integer> e = ParseDecimal(tokens[1]);
    const std::optional<CryptoPP::Integer> n = ParseDecimal(tokens[2]);
    if (!bits || !e || !n || n->BitCount() != *bits)
        return std::nullopt;
    CSshWireWriter blob;
    blob.AppendMpint(*n);
    blob.AppendMpint(*e);
    return SshNamedKey{std::string(tokens[3]), CByteBlock(blob.Bytes())};
}

std::optional<std::string> FormatSsh1PublicLine(std::span<const uint8_t> blob, std::string_view name)
{
    CSshWireReader reader(blob);
    const std::optional<CryptoPP::Integer> n = reader.ReadMpint();
    const std::optional<CryptoPP::Integer> e = reader.ReadMpint();
    if (!n || !e || n->IsNegative() || e->IsNegative() || reader.Remaining() != 0)
        return std::nullopt;
    return std::to_string(n->BitCount()) + " " + CryptoPP::IntToString(*e) + " " + CryptoPP::IntToString(*n) + " " +
           std::string(name) + std::string(kLineEnd);
}

} // namespace

std::string EncodeBase64(std::span<const uint8_t> bytes)
{
    std::string text;
    CryptoPP::StringSource(bytes.data(), bytes.size(), true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
    return text;
}

std::optional<std::string> FormatOpenSshPublicKey(std::span<const uint8_t> blob, std::string_view comment)
{
    CSshWireReader reader(blob);
    const std::optional<CByteBlock> type = reader.ReadString();
    const bool printable = type && !type->Empty() && std::ranges::all_of(type->Bytes(), [](uint8_t c) {
        return std::isgraph(c) != 0;
    });
    if (!printable || comment.find_first_of("\r\n") != comment.npos)
        return std::nullopt;
    std::string line(reinterpret_cast<const char*>(type->Data()), type->Length());
    line += ' ';
    line += EncodeBase64(blob);
    if (!comment.empty())
        line.append(" ").append(comment);
    return line + "\n";
}

CByteBlock DecodeBase64(std::string_view text)
{
    std::vector<uint8_t> bytes;
    CBase64Group group;
    for (const char c : text) {
        const int value = kBase64Values[static_cast<uint8_t>(c)];
        if (value == kNotBase64)
            continue;
        if (value == kPad && group.Empty())
            break;
        if (!group.Add(value))
            group.Flush(bytes);
    }
    if (!group.Empty())
        group.Flush(bytes);
    return CByteBlock(bytes);
}

std::optional<std::string> FormatKeyText(SshProtocol protocol, SshKeyKind kind, std::span<const uint8_t> blob,
                                         std::string_view name)
{
    if (const KeyBlockMarkers* markers = MarkersFor(protocol, kind))
        return FormatKeyBlock(*markers, blob, name);
    return FormatSsh1PublicLine(blob, name);
}

std::optional<SshNamedKey> ParseKeyText(std::string_view text, SshProtocol protocol, SshKeyKind kind)
{
    if (const KeyBlockMarkers* markers = MarkersFor(protocol, kind))
        return ParseKeyBlock(text, *markers);
    return ParseSsh1PublicLine(text);
}

SshKeyFile ReadKeyFile(const std::string& path, SshProtocol protocol, SshKeyKind kind)
{
    std::string text;
    if (const FileResult read = ReadRegularFile(path, kMaxKeyFileSize, text); !read)
        return {std::nullopt, path + ": cannot read the key file: " + read.Describe()};
    std::optional<SshNamedKey> key = ParseKeyText(text, protocol, kind);
    if (!key)
        return {std::nullopt, kind == SshKeyKind::Public ? "Invalid public key file format."
                                                         : "Invalid private key file format."};
    return {std::move(key), {}};
}
