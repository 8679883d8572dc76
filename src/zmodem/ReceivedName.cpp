/*
 * Cleans the sender's name in a fixed order: control characters first, then everything up to the
 * last slash or backslash, then a leading drive letter and colon, then the fallback check, then
 * the length cut.
 */
#include "zmodem/ReceivedName.h"

#include <algorithm>

namespace {

constexpr size_t kLongestName = 255;
constexpr std::string_view kFallback = "unnamed";

bool IsControl(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string ReceivedName(std::string_view sent)
{
    std::string name(sent);
    std::erase_if(name, IsControl);
    // Example: "C:\dir\a.txt" becomes "a.txt" here, and "C:a.txt" loses its drive on the next
    // step.
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':')
        name.erase(0, 2);
    if (name.empty() || name == "." || name == "..")
        return std::string(kFallback);
    if (name.size() > kLongestName) {
        size_t cut = kLongestName;
        // name[cut] is the first byte dropped; stepping back over continuation bytes keeps whole
        // characters, so a two-byte character at bytes 254 and 255 leaves 254 bytes.
        while (cut > 0 && IsUtf8Continuation(name[cut]))
            --cut;
        name.resize(cut);
    }
    return name;
}
