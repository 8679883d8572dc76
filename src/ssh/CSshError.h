#pragma once
// The SSH error codes and their messages, and the exception that carries one. The protocol
// layers throw it when the server breaks the protocol or a check fails; the connection core
// catches it, ends the connection and reports the code's message.
//
// Threads: none; the table is constant.

#include <cstdint>
#include <stdexcept>

enum class SshErrorCode : uint8_t {
    Internal = 0,
    UnexpectedResponse = 1,
    AuthMethodsNotSupported = 2,
    AlgorithmNotSupported = 3,
    ConnectionAborted = 4,
    AuthenticationFailed = 5,
    SignatureFailed = 6,
    CannotStart = 7,
    CannotOpenChannel = 8,
    MacFailed = 9,
    CannotLoadKeys = 10,
    KeyExchangeFailed = 11,
};

// The text shown for `code`, e.g. "Message authentication failed.".
const char* SshErrorMessage(SshErrorCode code);

class CSshError : public std::runtime_error {
public:
    explicit CSshError(SshErrorCode code) : std::runtime_error(SshErrorMessage(code)), m_code(code) {}
    SshErrorCode Code() const { return m_code; }

private:
    SshErrorCode m_code;
};
