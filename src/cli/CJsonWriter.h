#pragma once
// A small streaming JSON writer producing UTF-8, enough for the command-line dumps.

#include <cstdint>
#include <string>
#include <string_view>

class CJsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);
    void Number(int64_t value);
    void Bool(bool value);
    void Null();
    // A string of 16-bit character codes (surrogate halves become U+FFFD).
    void Text16(const uint16_t* codes, size_t length);
    // A string of 8-bit bytes, each taken as the character of the same value (Latin-1).
    void Text8(std::string_view bytes);

    const std::string& Result() const { return m_out; }

private:
    void Separate();
    void AppendCodePoint(uint32_t code);

    std::string m_out;
    bool m_needComma = false;
};
