#pragma once
// The key-string notation made safe between double quotes: as EncodeKeyString, with a double
// quote written "\x22". The macro recorder writes script string literals with it, so a typed
// double quote cannot end the literal; the command-line front end prints texts with it.

#include <string>
#include <string_view>

std::string EncodeQuotedKeyString(std::string_view bytes);
