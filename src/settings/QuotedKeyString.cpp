#include "settings/QuotedKeyString.h"

#include "settings/KeyString.h"

std::string EncodeQuotedKeyString(std::string_view bytes)
{
    // EncodeKeyString passes a double quote through and writes none of its own.
    const std::string encoded = EncodeKeyString(bytes);
    std::string out;
    out.reserve(encoded.size());
    for (const char ch : encoded)
        out += ch == '"' ? std::string_view("\\x22") : std::string_view(&ch, 1);
    return out;
}
