// The key store as the transports and the key manager use it: host key checks, loading a
// user's key with its prompts, retries and the offer to create one, creation with its ".pub"
// file, export, backup and restore, and a damaged table.

#include "SshTestKeys.h"
#include "TempFolder.h"
#include "platform/CScriptedPrompt.h"
#include "ssh/CSshKeyStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Records the key text shown with each "New Host Key" dialog.
class CRecordingPrompt : public CScriptedPrompt {
public:
    std::vector<std::string> keyTexts;

    bool AcceptHostKey(std::string_view host, std::string_view keyText) override
    {
        keyTexts.emplace_back(keyText);
        return CScriptedPrompt::AcceptHostKey(host, keyText);
    }
    // Answers the next input box with `text`, or cancels it.
    void Answer(const std::optional<std::string>& text)
    {
        Queue(text ? Reply{PromptAnswer::Ok, *text, {}, {}} : Reply{PromptAnswer::Cancel, {}, {}, {}});
    }
};

std::string Message(const std::string& text)
{
    return "message: " + text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct StoreFixture {
    explicit StoreFixture(SshProtocol protocol = SshProtocol::V2) : store(protocol, folder.Path()) {}

    // Stores the protocol's test pair for `user` under `passphrase`.
    void StoreTestKey(const std::string& user, const std::string& passphrase)
    {
        const CByteBlock record =
            EncryptUserKeyRecord(TestKeyPair(store.Protocol()).privateBlob.Bytes(), passphrase);
        ASSERT_TRUE(store.WriteUserKeyRecord(user, record.Bytes()));
    }
    // Makes a table file unreadable as a table.
    void Damage(const std::string& table) { std::ofstream(folder / ("keys/ssh2-" + table)) << "damaged"; }

    TempFolder folder;
    CSshKeyStore store;
    CRecordingPrompt prompt;
};

CByteBlock Blob(const std::string& text)
{
    return CByteBlock(std::string_view(text));
}

// ---------------------------------------------------------------------------------------
// Host keys

TEST(KeyStoreHostKey, UnknownAcceptedSameSilentChangedRefused)
{
    StoreFixture f;
    const std::string key = std::string("\0\0\0\x07", 4) + "ssh-dss and the rest of the key";
    std::string lastByteChanged = key;
    lastByteChanged.back() ^= 1;
    const std::string changed = Message(CSshKeyStore::kChangedHostKeyMessage);
    struct Step {
        const char* what;
        std::string host;
        std::string key;
        std::optional<PromptAnswer> reply;
        bool accepted;
        std::vector<std::string> shown;
    };
    const Step steps[] = {
        {"unknown, accepted", "host.example", key, PromptAnswer::Ok, true, {"host-key: host.example"}},
        {"the same again: no dialog", "host.example", key, {}, true, {}},
        {"one byte different", "host.example", lastByteChanged, {}, false, {changed}},
        {"one byte longer", "host.example", key + "x", {}, false, {changed}},
        {"one byte shorter", "host.example", key.substr(1), {}, false, {changed}},
        {"another spelling is another host", "HOST.example", key, PromptAnswer::Cancel, false,
         {"host-key: HOST.example"}},
        {"a refused key was not stored", "HOST.example", key, {}, false, {"host-key: HOST.example"}},
        {"the address is another host", "192.0.2.1", lastByteChanged, PromptAnswer::Ok, true, {"host-key: 192.0.2.1"}},
        {"the first host is unchanged", "host.example", key, {}, true, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        CRecordingPrompt prompt;
        if (step.reply)
            prompt.Queue(*step.reply);
        EXPECT_EQ(f.store.CheckHostKey(step.host, Blob(step.key).Bytes(), prompt), step.accepted);
        EXPECT_EQ(prompt.Shown(), step.shown);
    }
    std::vector<std::string> hosts;
    ASSERT_TRUE(f.store.HostNames(hosts));
    EXPECT_EQ(hosts, (std::vector<std::string>{"host.example", "192.0.2.1"}));
}

// An RSA 4096 host key's blob is 535 bytes: large keys are kept whole and asked about once;
// only a value beyond any key's size counts as not stored.
TEST(KeyStoreHostKey, LargeHostKeysAreAskedForOnceAndOversizedOnesEveryTime)
{
    const struct {
        size_t size;
        size_t dialogs;
    } cases[] = {{535, 1}, {CSshKeyStore::kMaxStoredValue, 1}, {CSshKeyStore::kMaxStoredValue + 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        StoreFixture f;
        const CByteBlock key = Blob(std::string(c.size, 'k'));
        f.prompt.Queue(PromptAnswer::Ok);
        ASSERT_TRUE(f.store.CheckHostKey("big", key.Bytes(), f.prompt));
        f.prompt.Queue(PromptAnswer::Ok);
        EXPECT_TRUE(f.store.CheckHostKey("big", key.Bytes(), f.prompt));
        EXPECT_EQ(f.prompt.Shown().size(), c.dialogs);
    }
}

TEST(KeyStoreHostKey, DialogShowsTheKeyTextOfTheStoresProtocol)
{
    for (const SshProtocol protocol : {SshProtocol::V1, SshProtocol::V2}) {
        StoreFixture f(protocol);
        const CByteBlock& key = TestKeyPair(protocol).publicBlob;
        f.prompt.Queue(PromptAnswer::Ok);
        ASSERT_TRUE(f.store.CheckHostKey("server", key.Bytes(), f.prompt));
        ASSERT_EQ(f.prompt.keyTexts.size(), 1u);
        EXPECT_EQ(f.prompt.keyTexts[0], FormatKeyText(protocol, SshKeyKind::Public, key.Bytes(), "server"));
        std::string shown;
        ASSERT_TRUE(f.store.HostKeyText("server", shown));
        EXPECT_EQ(shown, f.prompt.keyTexts[0]);
    }
    StoreFixture ssh1(SshProtocol::V1);
    ssh1.prompt.Queue(PromptAnswer::Ok);
    ssh1.store.CheckHostKey("server", TestKeyPair(SshProtocol::V1).publicBlob.Bytes(), ssh1.prompt);
    EXPECT_TRUE(ssh1.prompt.keyTexts[0].starts_with("1024 ")) << ssh1.prompt.keyTexts[0];
    EXPECT_TRUE(ssh1.prompt.keyTexts[0].ends_with(" server\r\n")) << ssh1.prompt.keyTexts[0];
}

TEST(KeyStoreHostKey, DamagedTableRefusesWithItsFaultAndKeepsUserKeys)
{
    StoreFixture f;
    f.StoreTestKey("alice", "pw");
    f.Damage("host-keys");
    f.prompt.Queue(PromptAnswer::Ok);
    EXPECT_FALSE(f.store.CheckHostKey("host", Blob("key").Bytes(), f.prompt));
    EXPECT_EQ(f.prompt.Shown(), std::vector<std::string>{Message("The key store cannot be used: " + f.folder.Path() +
                                                                 "/keys/ssh2-host-keys: not a key table")});
    EXPECT_FALSE(f.store.WriteHostKey("host", Blob("key").Bytes()));
    EXPECT_EQ(ReadText(f.folder / "keys/ssh2-host-keys"), "damaged");
    SshKeyPair keys;
    EXPECT_EQ(f.store.LoadUserKey("alice", "pw", f.prompt, keys), UserKeyLoad::Loaded);
}

// ---------------------------------------------------------------------------------------
// User keys

TEST(KeyStoreUserKey, LoadResults)
{
    struct Case {
        const char* what;
        std::optional<std::string> passphrase;
        std::optional<std::string> typed;   // the answer to the passphrase prompt; nullopt: Cancel
        std::string user;
        UserKeyLoad expected;
        std::vector<std::string> shown;
    };
    const std::string asked = std::string("input: ") + CSshKeyStore::kPassphrasePrompt;
    const Case cases[] = {
        {"right passphrase", "secret", {}, "alice", UserKeyLoad::Loaded, {}},
        {"wrong passphrase", "Secret", {}, "alice", UserKeyLoad::WrongPassphrase, {}},
        {"typed at the prompt", std::nullopt, "secret", "alice", UserKeyLoad::Loaded, {asked}},
        {"wrong at the prompt", std::nullopt, "", "alice", UserKeyLoad::WrongPassphrase, {asked}},
        {"prompt cancelled", std::nullopt, std::nullopt, "alice", UserKeyLoad::Cancelled, {asked}},
        {"no key for the user", "secret", {}, "bob", UserKeyLoad::NotStored, {}},
        {"user names are exact", "secret", {}, "Alice", UserKeyLoad::NotStored, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture f;
        f.StoreTestKey("alice", "secret");
        f.prompt.Answer(c.typed);
        SshKeyPair keys;
        ASSERT_EQ(f.store.LoadUserKey(c.user, c.passphrase, f.prompt, keys), c.expected);
        EXPECT_EQ(f.prompt.Shown(), c.shown);
        EXPECT_TRUE(c.expected == UserKeyLoad::Loaded ? keys.privateBlob == TestKeyPair(SshProtocol::V2).privateBlob
                                                      : keys.privateBlob.Empty());
    }
}

TEST(KeyStoreUserKey, AuthenticationRetriesAtMostFourTimes)
{
    const std::string retry = std::string("input: ") + CSshKeyStore::kRetryPrompt;
    struct Case {
        const char* what;
        std::vector<std::optional<std::string>> retries;   // nullopt: Cancel
        bool loaded;
        size_t retriesShown;
    };
    const Case cases[] = {
        {"wrong, then right", {"right"}, true, 1},
        {"right at the fourth retry", {"a", "b", "c", "right"}, true, 4},
        {"four wrong retries", {"a", "b", "c", "d", "right"}, false, 4},
        {"retry cancelled", {"a", std::nullopt}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture f;
        f.StoreTestKey("alice", "right");
        for (const std::optional<std::string>& answer : c.retries)
            f.prompt.Answer(answer);
        const AuthenticationKey result = f.store.LoadForAuthentication("alice", "wrong", f.prompt);
        EXPECT_EQ(result.keys.has_value(), c.loaded);
        if (!c.loaded) {
            EXPECT_EQ(result.failure, KeyLoadFailure::ConnectionAborted);
        }
        EXPECT_EQ(f.prompt.Shown(), std::vector<std::string>(c.retriesShown, retry));
    }
}

// The offer goes through the user prompt; its answer names the user and passphrase of the
// pair (of the type chosen) that is created, stored and loaded; Cancel aborts the connection;
// a caller that has other keys to offer makes no offer.
TEST(KeyStoreUserKey, AuthenticationWithoutKeyOffersCreation)
{
    struct Case {
        const char* what;
        std::optional<KeyPairRequest> answer;   // nullopt: Cancel
        bool damagedTable;
        std::optional<KeyLoadFailure> failure;   // nullopt: the created key is loaded
        std::string createdUser;
        bool offered = true;   // else the caller has other keys: no offer is made
    };
    const Case cases[] = {
        {"creation cancelled", std::nullopt, false, KeyLoadFailure::ConnectionAborted, ""},
        {"created", KeyPairRequest{"alice", "new", {}}, false, std::nullopt, "alice"},
        {"created under the name typed in the dialog", KeyPairRequest{"bob", "new", {1, 2, 3}}, false, std::nullopt,
         "bob"},
        {"created of the type chosen", KeyPairRequest{"carol", "new", {}, "dsa"}, false, std::nullopt, "carol"},
        {"a name that cannot name the .pub file", KeyPairRequest{"../alice", "new", {}}, false,
         KeyLoadFailure::CannotLoadKeys, ""},
        {"the table cannot be read", std::nullopt, true, KeyLoadFailure::CannotLoadKeys, ""},
        {"not offered", KeyPairRequest{"alice", "new", {}}, false, KeyLoadFailure::CannotLoadKeys, "", false},
    };
    const std::string offer = "key-creation: alice";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture f;
        if (c.damagedTable) {
            f.StoreTestKey("someone", "x");
            f.Damage("user-keys");
        }
        f.prompt.Queue(c.answer ? CScriptedPrompt::Reply{.keyPair = *c.answer}
                                : CScriptedPrompt::Reply{.answer = PromptAnswer::Cancel});
        const AuthenticationKey result = f.store.LoadForAuthentication("alice", "pw", f.prompt, c.offered);
        EXPECT_EQ(result.keys.has_value(), !c.failure);
        if (c.failure) {
            EXPECT_EQ(result.failure, *c.failure);
        }
        EXPECT_EQ(std::count(f.prompt.Shown().begin(), f.prompt.Shown().end(), offer),
                  c.damagedTable || !c.offered ? 0 : 1);
        if (c.createdUser.empty())
            continue;
        EXPECT_EQ(CSshUserKey::FromPrivateBlob(result.keys->privateBlob.Bytes()).value().Type(),
                  CSshUserKey::TypeFromOption(c.answer->keyType));
        const std::string pub = f.store.PublicKeyPath(c.createdUser);
        EXPECT_EQ(pub, f.folder / (c.createdUser + ".pub"));
        EXPECT_EQ(ReadText(pub),
                  FormatKeyText(SshProtocol::V2, SshKeyKind::Public, result.keys->publicBlob.Bytes(), c.createdUser));
        EXPECT_EQ(f.prompt.Shown(),
                  (std::vector<std::string>{offer, Message(CSshKeyStore::kCreatedMessage + ("\"" + pub) +
                                                           "\", you can export that file to your host administrator.")}));
        SshKeyPair stored;
        ASSERT_EQ(f.store.LoadUserKey(c.createdUser, "new", f.prompt, stored), UserKeyLoad::Loaded);
        EXPECT_TRUE(stored.publicBlob == result.keys->publicBlob);
    }
}

TEST(KeyStoreUserKey, CreatedPairIsStoredReplacedAndExported)
{
    for (const SshProtocol protocol : {SshProtocol::V1, SshProtocol::V2}) {
        StoreFixture f(protocol);
        ASSERT_TRUE(f.store.CreateUserKeyPair("carol", "first", {}, f.prompt));
        ASSERT_TRUE(f.store.CreateUserKeyPair("carol", "second", {}, f.prompt));
        SshKeyPair keys;
        EXPECT_EQ(f.store.LoadUserKey("carol", "first", f.prompt, keys), UserKeyLoad::WrongPassphrase);
        ASSERT_EQ(f.store.LoadUserKey("carol", "second", f.prompt, keys), UserKeyLoad::Loaded);

        f.prompt.Answer("second");
        const std::optional<std::string> exported = f.store.ExportPublicKeyText("carol", f.prompt);
        ASSERT_TRUE(exported);
        EXPECT_EQ(*exported, ReadText(f.store.PublicKeyPath("carol")));
        const std::optional<SshNamedKey> read = ParseKeyText(*exported, protocol, SshKeyKind::Public);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->name, "carol");
        EXPECT_TRUE(read->blob == keys.publicBlob);
    }
}

TEST(KeyStoreUserKey, ExportWithoutAccessSaysSo)
{
    const std::string sorry = Message(CSshKeyStore::kNoAccessMessage);
    const std::string asked = std::string("input: ") + CSshKeyStore::kPassphrasePrompt;
    struct Case {
        const char* what;
        std::string user;
        std::optional<std::string> typed;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"wrong passphrase", "alice", "wrong", {asked, sorry}},
        {"prompt cancelled", "alice", std::nullopt, {asked, sorry}},
        {"no such user", "bob", "pw", {sorry}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture f;
        f.StoreTestKey("alice", "pw");
        f.prompt.Answer(c.typed);
        EXPECT_EQ(f.store.ExportPublicKeyText(c.user, f.prompt), std::nullopt);
        EXPECT_EQ(f.prompt.Shown(), c.shown);
    }
}

TEST(KeyStoreUserKey, BackupRestoresIntoAnotherStoreOfTheSameProtocolOnly)
{
    StoreFixture f;
    f.StoreTestKey("alice", "pw");
    std::string backup;
    ASSERT_TRUE(f.store.UserKeyText("alice", backup));
    EXPECT_EQ(f.store.UserKeyText("bob", backup).error, "no key is stored for the user \"bob\"");

    EXPECT_FALSE(ParseKeyText(backup, SshProtocol::V1, SshKeyKind::Private));
    const std::optional<SshNamedKey> read = ParseKeyText(backup, SshProtocol::V2, SshKeyKind::Private);
    ASSERT_TRUE(read);
    StoreFixture other;
    other.StoreTestKey("alice", "old");
    ASSERT_TRUE(other.store.WriteUserKeyRecord(read->name, read->blob.Bytes()));
    SshKeyPair keys;
    EXPECT_EQ(other.store.LoadUserKey("alice", "pw", other.prompt, keys), UserKeyLoad::Loaded);
    std::vector<std::string> users;
    ASSERT_TRUE(other.store.UserNames(users));
    EXPECT_EQ(users, std::vector<std::string>{"alice"});

    EXPECT_FALSE(other.store.WriteUserKeyRecord("huge", Blob(std::string(CSshKeyStore::kMaxStoredValue + 1, 'r')).Bytes()));
    EXPECT_TRUE(other.store.RemoveUserKey("alice"));
    EXPECT_EQ(other.store.RemoveUserKey("alice").error, "no key is stored for the user \"alice\"");
    EXPECT_EQ(other.store.LoadUserKey("alice", "pw", other.prompt, keys), UserKeyLoad::NotStored);
}

TEST(KeyStore, ProtocolsKeepTablesApart)
{
    TempFolder folder;
    CSshKeyStore ssh1(SshProtocol::V1, folder.Path());
    CSshKeyStore ssh2(SshProtocol::V2, folder.Path());
    ASSERT_TRUE(ssh1.WriteHostKey("one", Blob("1").Bytes()));
    ASSERT_TRUE(ssh2.WriteHostKey("two", Blob("2").Bytes()));
    std::vector<std::string> names;
    ASSERT_TRUE(ssh1.HostNames(names));
    EXPECT_EQ(names, std::vector<std::string>{"one"});
    ASSERT_TRUE(ssh2.HostNames(names));
    EXPECT_EQ(names, std::vector<std::string>{"two"});
    ASSERT_TRUE(ssh2.UserNames(names));
    EXPECT_TRUE(names.empty());
}

} // namespace
