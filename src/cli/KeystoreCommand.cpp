#include "cli/KeystoreCommand.h"

#include "cli/CommandFailure.h"
#include "platform/CScriptedPrompt.h"
#include "platform/RegularFile.h"
#include "ssh/CKeySeedPool.h"
#include "ssh/CSshKeyStore.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr mode_t kBackupFileMode = 0600;

int Fail(int status, const std::string& message)
{
    return CommandFailure("keystore", message, status);
}

// What an action works with: the store of the chosen protocol, the passphrase (when given)
// and the prompt that answers the store's questions with it.
struct KeystoreRun {
    CSshKeyStore& store;
    std::optional<std::string> passphrase;
    SshKeyType type;   // of a new SSH2 pair
    CScriptedPrompt prompt;
    const std::vector<std::string>& operands;
};

// The store's messages, on standard output after success and on standard error after a
// failure (exit 1).
int Report(const KeystoreRun& run, bool succeeded)
{
    constexpr std::string_view kMessage = "message: ";
    for (const std::string& shown : run.prompt.Shown())
        if (shown.starts_with(kMessage))
            (succeeded ? std::cout : std::cerr) << shown.substr(kMessage.size()) << "\n";
    return succeeded ? 0 : kFailed;
}

int Checked(const TableResult& result)
{
    return result ? 0 : Fail(kFailed, result.error);
}

int PrintNames(const char* kind, const TableResult& result, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        std::cout << kind << " " << name << "\n";
    return Checked(result);
}

int List(KeystoreRun& run)
{
    std::vector<std::string> names;
    if (const int status = PrintNames("user", run.store.UserNames(names), names))
        return status;
    return PrintNames("host", run.store.HostNames(names), names);
}

int Create(KeystoreRun& run)
{
    if (!run.passphrase || run.passphrase->empty())
        return Fail(kUsage, "create needs a passphrase that is not empty (--passphrase-env)");
    CKeySeedPool seed;
    seed.Stir(std::chrono::system_clock::now());
    const CKeySeedPool::Seed bytes = seed.Bytes();
    return Report(run, run.store.CreateUserKeyPair(run.operands[0], *run.passphrase, bytes, run.prompt, run.type));
}

template <CSshKeyStore::PublicKeyForm form> int Export(KeystoreRun& run)
{
    if (run.passphrase)
        run.prompt.Queue({PromptAnswer::Ok, *run.passphrase, {}, {}});
    const std::optional<std::string> text = run.store.ExportPublicKeyText(run.operands[0], run.prompt, form);
    if (text)
        std::cout << *text;
    return Report(run, text.has_value());
}

int PrintText(const TableResult& result, const std::string& text)
{
    if (result)
        std::cout << text;
    return Checked(result);
}

int ShowHost(KeystoreRun& run)
{
    std::string text;
    const TableResult result = run.store.HostKeyText(run.operands[0], text);
    return PrintText(result, text);
}

int Backup(KeystoreRun& run)
{
    std::string text;
    if (const TableResult result = run.store.UserKeyText(run.operands[0], text); !result)
        return Checked(result);
    const std::string& path = run.operands[1];
    if (const FileResult written = ReplaceRegularFile(path, text, kBackupFileMode); !written)
        return Fail(kFailed, path + ": cannot write the backup: " + written.Describe());
    return 0;
}

// Reads a key file and stores its key under the file's name, which is printed.
int Import(KeystoreRun& run, SshKeyKind kind, const char* what,
           TableResult (CSshKeyStore::*write)(std::string_view, std::span<const uint8_t>))
{
    const SshKeyFile file = ReadKeyFile(run.operands[0], run.store.Protocol(), kind);
    if (!file.key)
        return Fail(kFailed, file.error);
    if (const TableResult written = (run.store.*write)(file.key->name, file.key->blob.Bytes()); !written)
        return Checked(written);
    std::cout << what << " " << file.key->name << "\n";
    return 0;
}

int Restore(KeystoreRun& run)
{
    return Import(run, SshKeyKind::Private, "user", &CSshKeyStore::WriteUserKeyRecord);
}

int AddHost(KeystoreRun& run)
{
    return Import(run, SshKeyKind::Public, "host", &CSshKeyStore::WriteHostKey);
}

int RemoveUser(KeystoreRun& run)
{
    return Checked(run.store.RemoveUserKey(run.operands[0]));
}

int RemoveHost(KeystoreRun& run)
{
    return Checked(run.store.RemoveHostKey(run.operands[0]));
}

struct Action {
    const char* name;
    size_t operands;
    int (*run)(KeystoreRun& run);
};

constexpr Action kActions[] = {
    {"list", 0, List},
    {"create", 1, Create},
    {"export", 1, Export<CSshKeyStore::PublicKeyForm::KeyText>},
    {"export-openssh", 1, Export<CSshKeyStore::PublicKeyForm::OpenSshLine>},
    {"backup", 2, Backup},
    {"restore", 1, Restore},
    {"add-host", 1, AddHost},
    {"remove-user", 1, RemoveUser},
    {"remove-host", 1, RemoveHost},
    {"show-host", 1, ShowHost},
};

std::optional<SshProtocol> ParseProtocol(const std::string& text)
{
    if (text == "1")
        return SshProtocol::V1;
    if (text == "2")
        return SshProtocol::V2;
    return std::nullopt;
}

} // namespace

int RunKeystoreCommand(int argc, char** argv)
{
    std::optional<SshProtocol> protocol;
    std::optional<std::string> passphrase;
    std::optional<SshKeyType> type;
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--protocol" && hasValue && !protocol) {
            protocol = ParseProtocol(argv[++i]);
            if (!protocol)
                return Fail(kUsage, "--protocol takes 1 or 2");
        } else if (arg == "--passphrase-env" && hasValue && !passphrase) {
            const char* value = std::getenv(argv[++i]);
            if (!value)
                return Fail(kUsage, std::string("the environment variable ") + argv[i] + " is not set");
            passphrase = value;
        } else if (arg == "--type" && hasValue && !type) {
            type = CSshUserKey::TypeFromOption(argv[++i]);
            if (!type || *type == SshKeyType::EcdsaP256)
                return Fail(kUsage, "--type takes ed25519, rsa or dsa");
        } else if (arg.starts_with("--")) {
            return Fail(kUsage, "unexpected argument \"" + arg + "\"");
        } else {
            words.push_back(arg);
        }
    }
    if (!protocol)
        return Fail(kUsage, "expected --protocol 1 or --protocol 2");
    if (words.empty())
        return Fail(kUsage, "expected an action");
    if (type && (*protocol != SshProtocol::V2 || words[0] != "create"))
        return Fail(kUsage, "--type is for creating an SSH2 key");
    const std::vector<std::string> operands(words.begin() + 1, words.end());
    for (const Action& action : kActions) {
        if (words[0] != action.name)
            continue;
        if (operands.size() != action.operands)
            return Fail(kUsage, words[0] + " takes " + std::to_string(action.operands) + " operand(s)");
        KeystoreRun run{CSshKeyStore::Instance(*protocol), passphrase, type.value_or(CSshKeyStore::kNewKeyType), {},
                        operands};
        return action.run(run);
    }
    return Fail(kUsage, "unknown action \"" + words[0] + "\"");
}
