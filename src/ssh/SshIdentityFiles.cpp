#include "ssh/SshIdentityFiles.h"

#include "platform/IUserPrompt.h"
#include "ssh/COpenSshKeyFile.h"

namespace {

constexpr const char* kPassphraseTitle = "Secure Brindlark";

// The key of one file; a locked file whose prompt was cancelled after a wrong passphrase
// says that the passphrase was wrong rather than that none was given.
OpenSshKeyFile ReadIdentityFile(const std::string& path, std::string_view given, IUserPrompt& prompt)
{
    int tried = 0;
    OpenSshKeyFile file = COpenSshKeyFile::Read(path, [&](int attempt) -> std::optional<std::string> {
        std::optional<std::string> passphrase =
            attempt == 0 && !given.empty()
                ? std::string(given)
                : prompt.InputBox(kPassphraseTitle, "Passphrase for " + path + ":", "", InputStyle::Masked);
        tried += passphrase ? 1 : 0;
        return passphrase;
    });
    if (file.error == KeyFileError::Cancelled && tried > 0)
        file.message = path + ": the passphrase is wrong";
    return file;
}

} // namespace

SshSigningKeys LoadIdentityFiles(const std::string& home, std::string_view passphrase, IUserPrompt& prompt)
{
    SshSigningKeys keys;
    if (home.empty())
        return keys;
    for (const std::string& path : COpenSshKeyFile::DefaultIdentityFiles(home)) {
        OpenSshKeyFile file = ReadIdentityFile(path, passphrase, prompt);
        if (file.key)
            keys.push_back(std::make_unique<CSshUserKey>(std::move(*file.key)));
        else
            prompt.Message(kKeyFileSkipped + file.message, PromptButtons::Ok, PromptAnswer::Ok);
    }
    return keys;
}
