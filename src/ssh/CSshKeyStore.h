#pragma once
// The key store of one SSH protocol version: the user's key pairs (one per user name, the
// private part in an encrypted user key record, SshUserKey.h) and the public keys of known
// hosts (one per host name, exactly as typed in the session). Each is a table of name ->
// bytes in a file of the user's (CValueTable): "keys/ssh2-user-keys", "keys/ssh2-host-keys"
// and their "ssh1-" fellows in the user's program folder, which also receives the ".pub"
// files of created key pairs.
//
// The SSH2 store also reads the user's OpenSSH known_hosts file (CKnownHosts) as a second,
// read-only source of host keys.
//
// The transports call CheckHostKey during key exchange and LoadForAuthentication for
// public-key log-in; the key manager and the command-line front end use the rest.
//
// Threads: any; each operation reads the tables afresh and changes them under a file lock,
// and no lock is held while a prompt is shown. The prompts are called on the calling thread:
// a caller off the UI thread passes prompts that hand each call to it (CUiDispatcher::Call).

#include "platform/CValueTable.h"
#include "ssh/CKnownHosts.h"
#include "ssh/CSshUserKey.h"
#include "ssh/SshKeyText.h"
#include "ssh/SshProtocolVersion.h"
#include "ssh/SshUserKey.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class IUserPrompt;
struct KeyPairRequest;

// What loading a user's key gave.
enum class UserKeyLoad {
    Loaded = 0,
    Cancelled = 1,         // the passphrase prompt was cancelled
    WrongPassphrase = 2,   // the record failed its check: a wrong passphrase or a damaged record
    NotStored = 3,         // no key for this user
    StoreUnreadable = 4,   // the table cannot be read; the store has shown why
};

class CSshKeyStore {
public:
    // The user's program folder (UserFolder()) holds the tables' folder and the ".pub" files;
    // `knownHostsPath` names a known_hosts file to consult (none when empty).
    CSshKeyStore(SshProtocol protocol, const std::string& userFolder, const std::string& knownHostsPath = {});

    // The program's store of each protocol, in UserFolder(); the SSH2 store consults
    // ~/.ssh/known_hosts.
    static CSshKeyStore& Instance(SshProtocol protocol);

    SshProtocol Protocol() const { return m_protocol; }

    // --- For the transports

    // A server's host key: accepted when the stored key of `host` is the same; a changed key
    // shows kChangedHostKeyMessage and is refused, as is any key when the table cannot be
    // read. A host the store does not hold is looked up in known_hosts (for `port`): a line
    // with this key accepts it, a line of the same key type with another key is a changed
    // key, a revoked key shows kRevokedHostKeyMessage and is refused. A host unknown to both
    // asks "New Host Key" and stores the key when the user accepts.
    bool CheckHostKey(std::string_view host, std::span<const uint8_t> blob, IUserPrompt& prompt,
                      uint16_t port = CKnownHosts::kDefaultPort);

    // The user's key pair, decrypted with `passphrase`. A wrong passphrase asks again ("Retry
    // Password") up to kMaxRetries times; a user without a key is offered the creation
    // dialog (IUserPrompt::CreateKeyPair) when `offerCreation`, and the key made there (for
    // the user name given in it) is loaded.
    AuthenticationKey LoadForAuthentication(std::string_view user, std::string_view passphrase, IUserPrompt& prompt,
                                            bool offerCreation = true);

    // --- Key pairs

    // Loads the user's pair; without a passphrase, asks for it ("Password to access the key:").
    UserKeyLoad LoadUserKey(std::string_view user, const std::optional<std::string>& passphrase,
                            IUserPrompt& prompt, SshKeyPair& keys);

    // Generates a pair for `user` (SSH2 of `type`, SSH1 always RSA), stores it (replacing any earlier one), writes its public
    // key text to "<user>.pub" in the user's program folder and reports that in a message.
    // False after any failure, which is shown in a message (the pair may be stored even so,
    // when only the ".pub" file failed).
    bool CreateUserKeyPair(std::string_view user, std::string_view passphrase, std::span<const uint8_t> seed,
                           IUserPrompt& prompt, SshKeyType type = kNewKeyType);

    // The SSH2 key type a creation dialog asked for; kNewKeyType for a name it does not know.
    static SshKeyType RequestedType(const KeyPairRequest& request);

    // The user's public key as key text (RFC 4716), or for SSH2 in OpenSSH's one-line form
    // with the user name as its comment (for authorized_keys); asks for the passphrase, and on
    // any failure shows kNoAccessMessage and gives nullopt.
    enum class PublicKeyForm { KeyText, OpenSshLine };
    std::optional<std::string> ExportPublicKeyText(std::string_view user, IUserPrompt& prompt,
                                                   PublicKeyForm form = PublicKeyForm::KeyText);

    // --- The tables, for backup, restore and the key manager

    // The stored record as private key text, and the stored host key as public key text.
    TableResult UserKeyText(std::string_view user, std::string& text) const;
    TableResult HostKeyText(std::string_view host, std::string& text) const;
    TableResult UserNames(std::vector<std::string>& names) const;
    TableResult HostNames(std::vector<std::string>& names) const;
    TableResult WriteUserKeyRecord(std::string_view user, std::span<const uint8_t> record);
    TableResult WriteHostKey(std::string_view host, std::span<const uint8_t> blob);
    TableResult RemoveUserKey(std::string_view user);
    TableResult RemoveHostKey(std::string_view host);

    // Where the ".pub" file of `user` goes.
    std::string PublicKeyPath(std::string_view user) const;

    static constexpr int kMaxRetries = 4;
    // Stored values are kept whole up to this size (an RSA 16384 key's record is about 5 KB);
    // a longer one is no key and counts as not stored.
    static constexpr size_t kMaxStoredValue = 16 * 1024;
    static constexpr SshKeyType kNewKeyType = SshKeyType::Ed25519;

    static constexpr const char* kPassphrasePrompt = "Password to access the key:";
    static constexpr const char* kRetryTitle = "Retry Password";
    static constexpr const char* kRetryPrompt = "Sorry, the password you provided is incorrect, please try again:";
    static constexpr const char* kNoAccessMessage = "Sorry, you don't have access to this key.";
    static constexpr const char* kChangedHostKeyMessage =
        "Received a server key from the connecting host, but it's different from the previously recorded key by "
        "Secure Brindlark.\nYou have to talk to your system administrator about this situation.\nIf the new key "
        "is confirmed, then you need to run Key Manager to remove the previous key.";
    static constexpr const char* kRevokedHostKeyMessage =
        "The server's key is marked as revoked in your known_hosts file; the connection is refused.";
    static constexpr const char* kCreatedMessage =
        "Your keys have been created. The private key has been stored securely, and your public key has been "
        "written into file ";

private:
    // The value of `name`, nullopt when there is none or it is longer than `maxBytes`.
    static TableResult ReadStored(const CValueTable& table, std::string_view name, size_t maxBytes,
                                  std::optional<std::string>& value);
    static TableResult Remove(CValueTable& table, std::string_view name, std::string_view what);
    TableResult StoredKeyText(const CValueTable& table, std::string_view name, SshKeyKind kind,
                              std::string_view what, std::string& text) const;
    KnownHostMatch LookUpKnownHosts(std::string_view host, uint16_t port, std::span<const uint8_t> blob) const;
    bool AskToAcceptHostKey(std::string_view host, std::span<const uint8_t> blob, IUserPrompt& prompt);
    AuthenticationKey CreateAndLoad(std::string_view user, IUserPrompt& prompt);
    bool WritePublicKeyFile(std::string_view user, const SshKeyPair& keys, IUserPrompt& prompt) const;

    SshProtocol m_protocol;
    std::string m_userFolder;
    std::string m_knownHostsPath;
    CValueTable m_userKeys;
    CValueTable m_hostKeys;
};
