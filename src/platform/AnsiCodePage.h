#pragma once
// The system's ANSI code page: Windows-1252 unless a test or the user selects another, and
// conversions between it and UTF-16. Safe to call from any thread.

#include <string>
#include <string_view>

int AnsiCodePage();
void SetAnsiCodePage(int codePage);

// Character w in the current ANSI code page: one byte, two for a double-byte character
// (code pages 932, 936, 949, 950), or empty when the code page cannot represent it.
std::string ToAnsi(char16_t w);

// Text in the current ANSI code page as UTF-16; a byte that does not decode (including an
// incomplete double-byte character) gives U+FFFD.
std::u16string FromAnsi(std::string_view bytes);
