#pragma once
// Names of the control characters: "NUL".."US", "DEL", "80".."APC". Used by the debug
// capture, by the terminal when interpretation is off, and by the key-string notation.

#include <cstdint>
#include <string_view>

// The name of byte b, or an empty view when b is not a control (0x20..0x7E, 0xA0..0xFF).
std::string_view ControlName(uint8_t b);

// The byte whose name is `name` (exact case), or -1.
int ControlByName(std::string_view name);
