#include "ssh/CSsh2Identification.h"

#include <string_view>

namespace {

constexpr size_t kMinExamined = 7;

} // namespace

size_t CSsh2Identification::Receive(std::span<const uint8_t> bytes, Result& result)
{
    result = Result::More;
    size_t used = 0;
    while (used < bytes.size() && result == Result::More) {
        if (m_line.size() == kLineSize) {
            result = Refuse(kLineTooLong);
            break;
        }
        const auto c = static_cast<char>(bytes[used++]);
        m_line += c;
        if (c == '\n')
            result = EndOfLine();
    }
    return used;
}

CSsh2Identification::Result CSsh2Identification::EndOfLine()
{
    const std::string_view line = m_line;
    if (line.size() >= kMinExamined && line.starts_with("SSH-")) {
        if (!line.starts_with("SSH-2.") && !line.starts_with("SSH-1.99"))
            return Refuse(kUnsupported);
        m_version = line.substr(0, line.find_first_of("\r\n"));
        return Result::Accepted;
    }
    m_line.clear();
    return ++m_lines == kMaxLines ? Refuse(kNoIdentification) : Result::More;
}

CSsh2Identification::Result CSsh2Identification::Refuse(const char* why)
{
    m_failure = why;
    return Result::Refused;
}
