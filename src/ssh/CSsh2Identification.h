#pragma once
// The server's side of the identification exchange (RFC 4253 section 4.2): lines are read
// until one begins with "SSH-"; lines before it are skipped. A line of 7 bytes or more that
// begins with "SSH-2." or "SSH-1.99" is accepted and kept without its CR LF; any other
// "SSH-" line is refused. Reading is bounded: a line longer than kLineSize, or more than
// kMaxLines lines without an identification, ends the exchange with a message.
//
// Threads: none of its own; one user at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class CSsh2Identification {
public:
    static constexpr size_t kLineSize = 256;   // LF included
    static constexpr size_t kMaxLines = 50;

    static constexpr const char* kUnsupported = "SSH Version on the server is not supported.";
    static constexpr const char* kLineTooLong = "The server's identification line is too long.";
    static constexpr const char* kNoIdentification = "The server did not identify itself as an SSH server.";

    enum class Result { More, Accepted, Refused };

    // Takes bytes up to and including the LF that ends the identification line, and returns
    // how many it took; `result` says whether the exchange is over and how.
    size_t Receive(std::span<const uint8_t> bytes, Result& result);

    // V_S once accepted.
    const std::string& ServerVersion() const { return m_version; }
    // Why the exchange was refused.
    const std::string& Failure() const { return m_failure; }

private:
    Result EndOfLine();
    Result Refuse(const char* why);

    std::string m_line;
    size_t m_lines = 0;
    std::string m_version;
    std::string m_failure;
};
