#pragma once
// What the SSH2 connection core tells its owner, in order. Some events ask for an answer
// (HostKey, CredentialsNeeded, UserKeyNeeded, SignatureNeeded, InfoRequestNeeded,
// PasswordChangeNeeded): the core waits for the answering call and meanwhile goes on reading,
// so the owner may answer at once or later.
//
// Threads: plain data.

#include "ssh/CSshError.h"
#include "ssh/ISshSigningKey.h"

#include "platform/IUserPrompt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CSsh2Event {
    enum class Kind {
        HostKey,              // text: host-key algorithm, bytes: the key blob (its signature is
                              // verified already); answer AnswerHostKey; asked at every exchange
        KeyExchanged,         // new keys are in force (after the first exchange and each re-key)
        ServiceAccepted,      // the server accepted "ssh-userauth"
        Banner,               // text: the server's banner, to be shown
        CredentialsNeeded,    // answer SupplyLogin or Cancel; retry: a request failed before
        UserKeyNeeded,        // the user chose public-key log-in: load the keys of `user`
                              // with the passphrase `secret` and answer SupplyUserKeys
        SignatureNeeded,      // key: the key the server accepted (the core keeps it until
                              // answered), bytes: the data to sign, text: the signature
                              // algorithm; answer SupplySignature with key->Sign(bytes, text).
                              // The owner signs outside the core's lock: an agent may ask
                              // its user first.
        InfoRequestNeeded,    // info: a keyboard-interactive request to show; answer
                              // SupplyInfoResponse or Cancel
        PasswordChangeNeeded, // answer SupplyPasswordChange or Cancel; user: whose password;
                              // text: the prompt; retry: the previous change was refused
        StoreLogin,           // keep `user` and the password `secret` as the session's log-in,
                              // so that the next connection sends them without asking; both are
                              // empty after a refused request, which clears the stored log-in
        Authenticated,
        ShellReady,           // the shell runs; data flows both ways
        Data,                 // bytes: output of the shell; count them with DataConsumed
        ExitStatus,           // value: the exit status of the shell
        Eof,                  // the shell sends no more data
        ChannelClosed,        // the server closed the session channel; the connection can end
        Ended,                // the last event: text is the message to show; code when it came from one
    };

    Kind kind{};
    std::string text{};
    std::string user{};
    std::string secret{};   // a password or a key's passphrase, as the kind says
    std::vector<uint8_t> bytes{};
    InfoRequest info{};
    uint32_t value = 0;
    bool retry = false;
    std::optional<SshErrorCode> code{};
    const ISshSigningKey* key = nullptr;
};
