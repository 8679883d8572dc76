#pragma once
// The user's OpenSSH identity files (~/.ssh/id_ed25519, id_ecdsa, id_rsa: those that exist,
// in that order) as keys for public-key log-in. An encrypted file is first tried with the
// passphrase given for the log-in (when there is one), then its passphrase is asked for
// ("Passphrase for <path>:"), again after a wrong one, up to COpenSshKeyFile::kMaxAttempts
// tries in all. A file that cannot be read, holds no key this program knows, or stays
// locked (wrong passphrases, a cancelled prompt) is skipped, and a message says which file
// and why; the other files are still loaded.
//
// Threads: the caller's; the prompts are called on it (a caller off the UI thread passes
// prompts that hand each call to it, CUiThreadPrompt).

#include "ssh/ISshSigningKey.h"

#include <string>
#include <string_view>

class IUserPrompt;

// The keys of the identity files in `home`/.ssh.
SshSigningKeys LoadIdentityFiles(const std::string& home, std::string_view passphrase, IUserPrompt& prompt);

inline constexpr const char* kKeyFileSkipped = "The key file is skipped: ";
