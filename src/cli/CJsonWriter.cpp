#include "cli/CJsonWriter.h"

#include <cstdio>

void CJsonWriter::Separate()
{
    if (m_needComma)
        m_out += ',';
    m_needComma = true;
}

void CJsonWriter::BeginObject()
{
    Separate();
    m_out += '{';
    m_needComma = false;
}

void CJsonWriter::EndObject()
{
    m_out += '}';
    m_needComma = true;
}

void CJsonWriter::BeginArray()
{
    Separate();
    m_out += '[';
    m_needComma = false;
}

void CJsonWriter::EndArray()
{
    m_out += ']';
    m_needComma = true;
}

void CJsonWriter::Key(std::string_view key)
{
    Text8(key);
    m_out += ':';
    m_needComma = false;
}

void CJsonWriter::Number(int64_t value)
{
    Separate();
    m_out += std::to_string(value);
}

void CJsonWriter::Bool(bool value)
{
    Separate();
    m_out += value ? "true" : "false";
}

void CJsonWriter::Null()
{
    Separate();
    m_out += "null";
}

void CJsonWriter::AppendCodePoint(uint32_t code)
{
    if (code == '"' || code == '\\') {
        m_out += '\\';
        m_out += static_cast<char>(code);
    } else if (code < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
        m_out += escaped;
    } else if (code < 0x80) {
        m_out += static_cast<char>(code);
    } else if (code < 0x800) {
        m_out += static_cast<char>(0xC0 | (code >> 6));
        m_out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;
        m_out += static_cast<char>(0xE0 | (code >> 12));
        m_out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        m_out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void CJsonWriter::Text16(const uint16_t* codes, size_t length)
{
    Separate();
    m_out += '"';
    for (size_t i = 0; i < length; ++i)
        AppendCodePoint(codes[i]);
    m_out += '"';
}

void CJsonWriter::Text8(std::string_view bytes)
{
    Separate();
    m_out += '"';
    for (const char ch : bytes)
        AppendCodePoint(static_cast<uint8_t>(ch));
    m_out += '"';
}
