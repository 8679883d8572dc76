#include "ssh/CSshError.h"

#include <array>

namespace {

// Indexed by the code.
constexpr std::array<const char*, 12> kMessages = {
    "Internal error.",
    "Unexpected response from the server.",
    "Authenticate methods not supported by the server.",
    "Security algorithm not supported by the server.",
    "Connection aborted.",
    "User authentication failed.",
    "Server signature verification failed.",
    "Can't start connection to server.",
    "Can't open session channel to server.",
    "Message authentication failed.",
    "Can't load keys for user.",
    "Error while exchanging the key.",
};

} // namespace

const char* SshErrorMessage(SshErrorCode code)
{
    const auto index = static_cast<size_t>(code);
    return index < kMessages.size() ? kMessages[index] : kMessages[0];
}
