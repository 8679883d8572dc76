#pragma once
// The key-string notation: control bytes written as "<CR>", "<ESC>", "<CSI>" and the other
// control names in angle brackets, "^X", "\xHH", "\\", "\<" and "\^". Used by script string
// literals, key and button texts, the transfer's initial string and the macro recorder.

#include <optional>
#include <string>
#include <string_view>

// Decodes `text`. Fails (nullopt) only when "\x" is not followed by two hexadecimal digits.
std::optional<std::string> DecodeKeyString(std::string_view text);

// Encodes bytes so that DecodeKeyString gives them back: LF, CR, ESC and CSI by name, other
// C0 bytes as "^X", 0x7F..0xFF as "\xhh", and "<", "\", "^" escaped with "\".
std::string EncodeKeyString(std::string_view bytes);
