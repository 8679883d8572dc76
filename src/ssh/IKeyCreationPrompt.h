#pragma once
// The "Public Key/Private Key Creation" dialog, as the key store asks for it when a user who
// logs in with a key has none: the desktop shows the dialog, the command-line front end and
// the tests answer it. The dialog checks its own fields (all required, the password typed
// twice the same) before it returns them.
//
// Threads: called on the thread that loads the key, under the same rules as IUserPrompt.

#include "ssh/CKeySeedPool.h"
#include "ssh/SshProtocolVersion.h"

#include <optional>
#include <string>
#include <string_view>

struct KeyCreationRequest {
    std::string user;
    std::string passphrase;
    CKeySeedPool::Seed seed{};
};

class IKeyCreationPrompt {
public:
    virtual ~IKeyCreationPrompt() = default;

    // The dialog for a key pair of `protocol`, with `user` filled in; nullopt after Cancel.
    virtual std::optional<KeyCreationRequest> AskForKeyCreation(SshProtocol protocol, std::string_view user) = 0;
};
