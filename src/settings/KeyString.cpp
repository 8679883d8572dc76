#include "settings/KeyString.h"

#include "settings/ControlNames.h"

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "\" at `i`: appends what it stands for and returns the index after it, or npos on a bad "\x".
size_t DecodeBackslash(std::string_view text, size_t i, std::string& out)
{
    if (i + 1 >= text.size()) {
        out += '\\';
        return i + 1;
    }
    const char next = text[i + 1];
    if (next == '\\' || next == '<' || next == '^') {
        out += next;
        return i + 2;
    }
    if (next == 'x') {
        const int high = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        const int low = i + 3 < text.size() ? HexDigit(text[i + 3]) : -1;
        if (high < 0 || low < 0)
            return std::string_view::npos;
        out += static_cast<char>(high * 16 + low);
        return i + 4;
    }
    out += '\\';
    out += next;
    return i + 2;
}

// "<" at `i`: a known name up to ">" gives its byte; anything else stays as written.
size_t DecodeName(std::string_view text, size_t i, std::string& out)
{
    const size_t close = text.find('>', i + 1);
    if (close == std::string_view::npos) {
        out.append(text.substr(i));
        return text.size();
    }
    const int byte = ControlByName(text.substr(i + 1, close - i - 1));
    if (byte < 0) {
        out.append(text.substr(i, close - i + 1));
        return close + 1;
    }
    out += static_cast<char>(byte);
    return close + 1;
}

// "^" at `i`: "^@".."^_" give 0x00..0x1F; anything else stays.
size_t DecodeCaret(std::string_view text, size_t i, std::string& out)
{
    if (i + 1 < text.size() && text[i + 1] >= 0x40 && text[i + 1] <= 0x5F) {
        out += static_cast<char>(text[i + 1] - 0x40);
        return i + 2;
    }
    out += '^';
    if (i + 1 < text.size())
        out += text[i + 1];
    return i + 2;
}

} // namespace

std::optional<std::string> DecodeKeyString(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        switch (text[i]) {
        case '\\':
            i = DecodeBackslash(text, i, out);
            if (i == std::string_view::npos)
                return std::nullopt;
            break;
        case '<':
            i = DecodeName(text, i, out);
            break;
        case '^':
            i = DecodeCaret(text, i, out);
            break;
        default:
            out += text[i++];
            break;
        }
    }
    return out;
}

std::string EncodeKeyString(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        if (b == 0x0A || b == 0x0D || b == 0x1B || b == 0x9B) {
            out += '<';
            out += ControlName(b);
            out += '>';
        } else if (b < 0x20) {
            out += '^';
            out += static_cast<char>(b + 0x40);
        } else if (b >= 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else if (b == '<' || b == '\\' || b == '^') {
            out += '\\';
            out += ch;
        } else {
            out += ch;
        }
    }
    return out;
}
