/*
 * Reads and writes the file-info subpacket: the name, a NUL, then a decimal size, optionally
 * followed by a space and an octal modification time, and a closing NUL.
 */
#include "zmodem/ZModemFileInfo.h"

#include <algorithm>
#include <limits>

namespace {

// The number at the start of `text` in `base`, or -1 when there is none or it would not fit;
// `text` is left after it.
int64_t TakeNumber(std::string_view& text, int base)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int64_t value = 0;
    size_t digits = 0;
    // Digits run from '0' up to but not including '0' + base, so an octal number stops at an 8 or
    // a 9.
    for (; digits < text.size() && text[digits] >= '0' && text[digits] < '0' + base; ++digits) {
        // Overflow is checked before the multiply: the number is given up as soon as value * base
        // plus base could pass the int64 maximum.
        if (value > (std::numeric_limits<int64_t>::max() - base) / base)
            return -1;
        value = value * base + (text[digits] - '0');
    }
    text.remove_prefix(digits);
    return digits > 0 ? value : -1;
}

std::string Octal(int64_t value)
{
    std::string digits;
    do {
        // The do-while makes 0 give "0"; 8 gives "10".
        digits.insert(digits.begin(), static_cast<char>('0' + value % 8));
        value /= 8;
    } while (value > 0);
    return digits;
}

} // namespace

ZModemFileInfo ParseFileInfo(std::span<const uint8_t> subpacket)
{
    const std::string_view all(reinterpret_cast<const char*>(subpacket.data()), subpacket.size());
    const size_t nameEnd = std::min(all.find('\0'), all.size());
    ZModemFileInfo info;
    info.name = all.substr(0, nameEnd);
    // Without a NUL the whole subpacket is the name and rest is empty, so the size becomes -1; the
    // min keeps substr within range.
    std::string_view rest = all.substr(std::min(nameEnd + 1, all.size()));
    rest = rest.substr(0, std::min(rest.find('\0'), rest.size()));
    // Example: "1234 17" gives size 1234 and modified 15; the time is read only when a size was
    // found.
    info.size = TakeNumber(rest, 10);
    if (info.size >= 0)
        info.modified = TakeNumber(rest, 8);
    return info;
}

std::string FormatFileInfo(const ZModemFileInfo& info)
{
    std::string text = info.name;
    text += '\0';
    // An unknown size writes neither number, but both NULs are still written.
    if (info.size >= 0) {
        text += std::to_string(info.size);
        if (info.modified >= 0)
            text += ' ' + Octal(info.modified);
    }
    text += '\0';
    return text;
}
