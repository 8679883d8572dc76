#include "ssh/CSshKeyStore.h"

#include "platform/IUserPrompt.h"
#include "platform/RegularFile.h"
#include "platform/UserFolder.h"

#include "ssh/SshWire.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr const char* kPassphraseTitle = "Secure Brindlark";
constexpr mode_t kPublicKeyFileMode = 0644;

std::span<const uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string_view AsText(std::span<const uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The user's OpenSSH known_hosts file; none without a home folder.
std::string KnownHostsPath()
{
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.ssh/known_hosts";
}

std::string TablePath(const std::string& userFolder, SshProtocol protocol, std::string_view table)
{
    return userFolder + "/keys/ssh" + std::to_string(static_cast<int>(protocol)) + "-" + std::string(table);
}

void Show(IUserPrompt& prompt, std::string_view text)
{
    prompt.Message(text, PromptButtons::Ok, PromptAnswer::Ok);
}

void ShowStoreFault(IUserPrompt& prompt, const TableResult& fault)
{
    Show(prompt, "The key store cannot be used: " + fault.error);
}

// The user name names the ".pub" file, so it must be a plain file name.
bool IsFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\0", 2)) == name.npos;
}

std::string Quoted(std::string_view text)
{
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    return quoted;
}

TableResult NotStored(std::string_view what, std::string_view name)
{
    return {"no key is stored for the " + std::string(what) + " " + Quoted(name)};
}

SshKeyPair NewKeyPair(SshProtocol protocol, SshKeyType type, std::span<const uint8_t> seed)
{
    if (protocol == SshProtocol::V1)
        return GenerateKeyPair(protocol, seed);
    const CSshUserKey key = CSshUserKey::Generate(type, seed);
    return {key.PublicBlob(), key.PrivateBlob()};
}

} // namespace

CSshKeyStore::CSshKeyStore(SshProtocol protocol, const std::string& userFolder, const std::string& knownHostsPath)
    : m_protocol(protocol),
      m_userFolder(userFolder),
      m_knownHostsPath(knownHostsPath),
      m_userKeys(TablePath(userFolder, protocol, "user-keys")),
      m_hostKeys(TablePath(userFolder, protocol, "host-keys"))
{
}

CSshKeyStore& CSshKeyStore::Instance(SshProtocol protocol)
{
    static CSshKeyStore ssh1(SshProtocol::V1, UserFolder());
    static CSshKeyStore ssh2(SshProtocol::V2, UserFolder(), KnownHostsPath());
    return protocol == SshProtocol::V1 ? ssh1 : ssh2;
}

// ---------------------------------------------------------------------------------------
// Host keys

bool CSshKeyStore::CheckHostKey(std::string_view host, std::span<const uint8_t> blob, IUserPrompt& prompt,
                                uint16_t port)
{
    std::optional<std::string> stored;
    if (const TableResult read = ReadStored(m_hostKeys, host, kMaxStoredValue, stored); !read) {
        ShowStoreFault(prompt, read);
        return false;
    }
    if (stored && std::ranges::equal(AsBytes(*stored), blob))
        return true;
    const KnownHostMatch known = stored ? KnownHostMatch::Changed : LookUpKnownHosts(host, port, blob);
    switch (known) {
    case KnownHostMatch::Known: return true;
    case KnownHostMatch::Unknown: return AskToAcceptHostKey(host, blob, prompt);
    case KnownHostMatch::Changed: Show(prompt, kChangedHostKeyMessage); break;
    case KnownHostMatch::Revoked: Show(prompt, kRevokedHostKeyMessage); break;
    }
    return false;
}

KnownHostMatch CSshKeyStore::LookUpKnownHosts(std::string_view host, uint16_t port,
                                              std::span<const uint8_t> blob) const
{
    if (m_knownHostsPath.empty())
        return KnownHostMatch::Unknown;
    CSshWireReader reader(blob);
    const std::optional<CByteBlock> keyType = reader.ReadString();
    if (!keyType)
        return KnownHostMatch::Unknown;
    return CKnownHosts::Read(m_knownHostsPath).Check(host, port, AsText(keyType->Bytes()), blob);
}

// The user's acceptance counts for this connection even when the key cannot be stored.
bool CSshKeyStore::AskToAcceptHostKey(std::string_view host, std::span<const uint8_t> blob, IUserPrompt& prompt)
{
    const std::optional<std::string> text = FormatKeyText(m_protocol, SshKeyKind::Public, blob, host);
    if (!text || !prompt.AcceptHostKey(host, *text))
        return false;
    if (const TableResult written = WriteHostKey(host, blob); !written)
        ShowStoreFault(prompt, written);
    return true;
}

// ---------------------------------------------------------------------------------------
// User keys

UserKeyLoad CSshKeyStore::LoadUserKey(std::string_view user, const std::optional<std::string>& passphrase,
                                      IUserPrompt& prompt, SshKeyPair& keys)
{
    std::optional<std::string> record;
    if (const TableResult read = ReadStored(m_userKeys, user, kMaxStoredValue, record); !read) {
        ShowStoreFault(prompt, read);
        return UserKeyLoad::StoreUnreadable;
    }
    if (!record)
        return UserKeyLoad::NotStored;
    const std::optional<std::string> typed =
        passphrase ? passphrase : prompt.InputBox(kPassphraseTitle, kPassphrasePrompt, "", InputStyle::Masked);
    if (!typed)
        return UserKeyLoad::Cancelled;
    std::optional<SshKeyPair> decrypted = DecryptUserKeyRecord(m_protocol, AsBytes(*record), *typed);
    if (!decrypted)
        return UserKeyLoad::WrongPassphrase;
    keys = std::move(*decrypted);
    return UserKeyLoad::Loaded;
}

AuthenticationKey CSshKeyStore::LoadForAuthentication(std::string_view user, std::string_view passphrase,
                                                      IUserPrompt& prompt, bool offerCreation)
{
    SshKeyPair keys;
    UserKeyLoad result = LoadUserKey(user, std::string(passphrase), prompt, keys);
    for (int retry = 0; result == UserKeyLoad::WrongPassphrase && retry < kMaxRetries; ++retry) {
        const std::optional<std::string> again = prompt.InputBox(kRetryTitle, kRetryPrompt, "", InputStyle::Masked);
        if (!again)
            return {std::nullopt, KeyLoadFailure::ConnectionAborted};
        result = LoadUserKey(user, again, prompt, keys);
    }
    switch (result) {
    case UserKeyLoad::Loaded:
        return {std::move(keys)};
    case UserKeyLoad::NotStored:
        if (offerCreation)
            return CreateAndLoad(user, prompt);
        return {std::nullopt, KeyLoadFailure::CannotLoadKeys};
    case UserKeyLoad::StoreUnreadable:
        return {std::nullopt, KeyLoadFailure::CannotLoadKeys};
    case UserKeyLoad::Cancelled:
    case UserKeyLoad::WrongPassphrase:
        break;
    }
    return {std::nullopt, KeyLoadFailure::ConnectionAborted};
}

// The dialog is the same for both protocols: this store creates a pair of its own protocol,
// an SSH2 pair of the type chosen in it.
AuthenticationKey CSshKeyStore::CreateAndLoad(std::string_view user, IUserPrompt& prompt)
{
    const std::optional<KeyPairRequest> request = prompt.CreateKeyPair(user);
    if (!request)
        return {std::nullopt, KeyLoadFailure::ConnectionAborted};
    CreateUserKeyPair(request->user, request->passphrase, request->seed, prompt, RequestedType(*request));
    SshKeyPair keys;
    if (LoadUserKey(request->user, request->passphrase, prompt, keys) != UserKeyLoad::Loaded)
        return {std::nullopt, KeyLoadFailure::CannotLoadKeys};
    return {std::move(keys)};
}

SshKeyType CSshKeyStore::RequestedType(const KeyPairRequest& request)
{
    return CSshUserKey::TypeFromOption(request.keyType).value_or(kNewKeyType);
}

bool CSshKeyStore::CreateUserKeyPair(std::string_view user, std::string_view passphrase,
                                     std::span<const uint8_t> seed, IUserPrompt& prompt, SshKeyType type)
{
    if (!IsFileName(user)) {
        Show(prompt, "The user name " + Quoted(user) + " cannot name the public key file.");
        return false;
    }
    const SshKeyPair keys = NewKeyPair(m_protocol, type, seed);
    const CByteBlock record = EncryptUserKeyRecord(keys.privateBlob.Bytes(), passphrase);
    if (const TableResult stored = WriteUserKeyRecord(user, record.Bytes()); !stored) {
        ShowStoreFault(prompt, stored);
        return false;
    }
    return WritePublicKeyFile(user, keys, prompt);
}

bool CSshKeyStore::WritePublicKeyFile(std::string_view user, const SshKeyPair& keys, IUserPrompt& prompt) const
{
    const std::string path = PublicKeyPath(user);
    std::error_code ignored;
    std::filesystem::create_directories(m_userFolder, ignored);
    const std::string text = FormatKeyText(m_protocol, SshKeyKind::Public, keys.publicBlob.Bytes(), user).value();
    if (const FileResult written = ReplaceRegularFile(path, text, kPublicKeyFileMode); !written) {
        Show(prompt, "The public key cannot be written to " + Quoted(path) + ": " + written.Describe());
        return false;
    }
    Show(prompt, kCreatedMessage + Quoted(path) + ", you can export that file to your host administrator.");
    return true;
}

std::optional<std::string> CSshKeyStore::ExportPublicKeyText(std::string_view user, IUserPrompt& prompt,
                                                             PublicKeyForm form)
{
    SshKeyPair keys;
    if (LoadUserKey(user, std::nullopt, prompt, keys) != UserKeyLoad::Loaded) {
        Show(prompt, kNoAccessMessage);
        return std::nullopt;
    }
    if (form == PublicKeyForm::OpenSshLine && m_protocol == SshProtocol::V2)
        return FormatOpenSshPublicKey(keys.publicBlob.Bytes(), user);
    return FormatKeyText(m_protocol, SshKeyKind::Public, keys.publicBlob.Bytes(), user);
}

std::string CSshKeyStore::PublicKeyPath(std::string_view user) const
{
    return m_userFolder + "/" + std::string(user) + ".pub";
}

// ---------------------------------------------------------------------------------------
// The tables

TableResult CSshKeyStore::ReadStored(const CValueTable& table, std::string_view name, size_t maxBytes,
                                     std::optional<std::string>& value)
{
    TableResult read = table.Read(name, value);
    if (value && value->size() > maxBytes)
        value.reset();
    return read;
}

TableResult CSshKeyStore::StoredKeyText(const CValueTable& table, std::string_view name, SshKeyKind kind,
                                        std::string_view what, std::string& text) const
{
    std::optional<std::string> value;
    if (TableResult read = ReadStored(table, name, kMaxStoredValue, value); !read)
        return read;
    if (!value)
        return NotStored(what, name);
    std::optional<std::string> formatted = FormatKeyText(m_protocol, kind, AsBytes(*value), name);
    if (!formatted)
        return {"the key stored for the " + std::string(what) + " " + Quoted(name) + " is not a valid key"};
    text = std::move(*formatted);
    return {};
}

TableResult CSshKeyStore::UserKeyText(std::string_view user, std::string& text) const
{
    return StoredKeyText(m_userKeys, user, SshKeyKind::Private, "user", text);
}

TableResult CSshKeyStore::HostKeyText(std::string_view host, std::string& text) const
{
    return StoredKeyText(m_hostKeys, host, SshKeyKind::Public, "host", text);
}

TableResult CSshKeyStore::UserNames(std::vector<std::string>& names) const
{
    return m_userKeys.Names(names);
}

TableResult CSshKeyStore::HostNames(std::vector<std::string>& names) const
{
    return m_hostKeys.Names(names);
}

TableResult CSshKeyStore::WriteUserKeyRecord(std::string_view user, std::span<const uint8_t> record)
{
    if (record.size() > kMaxStoredValue)
        return {"a user key record holds at most " + std::to_string(kMaxStoredValue) + " bytes"};
    return m_userKeys.Write(user, AsText(record));
}

TableResult CSshKeyStore::WriteHostKey(std::string_view host, std::span<const uint8_t> blob)
{
    return m_hostKeys.Write(host, AsText(blob));
}

TableResult CSshKeyStore::Remove(CValueTable& table, std::string_view name, std::string_view what)
{
    bool removed = false;
    TableResult result = table.Remove(name, removed);
    if (result && !removed)
        return NotStored(what, name);
    return result;
}

TableResult CSshKeyStore::RemoveUserKey(std::string_view user)
{
    return Remove(m_userKeys, user, "user");
}

TableResult CSshKeyStore::RemoveHostKey(std::string_view host)
{
    return Remove(m_hostKeys, host, "host");
}
