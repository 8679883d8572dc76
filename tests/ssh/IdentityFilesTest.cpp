// The user's OpenSSH key files as log-in keys (LoadIdentityFiles), in a scratch home made by
// ssh-keygen: a plain id_ed25519, an id_ecdsa locked with a passphrase and an id_rsa that is
// no key. The files load in OpenSSH's order; the locked one opens with the log-in's
// passphrase or, when that is not its own, with the one the prompt gives; a file that stays
// locked or is damaged is skipped with a message that names it and says why.

#include "RunProcess.h"
#include "TempFolder.h"

#include "platform/CScriptedPrompt.h"
#include "ssh/SshIdentityFiles.h"
#include "ssh/SshKeyText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kFilePhrase = "file-phrase";

// The home folder with the three files, and the public blobs ssh-keygen gave for the keys.
class CScratchHome {
public:
    CScratchHome()
    {
        std::filesystem::create_directory(m_home / ".ssh");
        m_ed25519 = Make("id_ed25519", "-t ed25519", "");
        m_ecdsa = Make("id_ecdsa", "-t ecdsa -b 256", kFilePhrase);
        std::ofstream(m_home / ".ssh/id_rsa") << "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n"
                                                  "-----END OPENSSH PRIVATE KEY-----\n";
    }

    const std::string& Path() const { return m_home.Path(); }
    const CByteBlock& Ed25519() const { return m_ed25519; }
    const CByteBlock& Ecdsa() const { return m_ecdsa; }

private:
    CByteBlock Make(const std::string& name, const std::string& options, const std::string& passphrase)
    {
        const std::string path = m_home / (".ssh/" + name);
        const ProcessResult made =
            RunProcess("ssh-keygen -q " + options + " -C test -N '" + passphrase + "' -f " + path);
        EXPECT_EQ(made.status, 0) << made.err;
        const std::string line = ReadWholeFile(path + ".pub");
        const size_t start = line.find(' ') + 1;
        return DecodeBase64(line.substr(start, line.find(' ', start) - start));
    }

    TempFolder m_home;
    CByteBlock m_ed25519;
    CByteBlock m_ecdsa;
};

struct IdentityCase {
    const char* what;
    const char* loginPassphrase;
    std::vector<const char*> typed;   // the prompt's answers, in order; then it is cancelled
    bool ecdsaOpens;
    const char* ecdsaFault;           // the reason in the skip message when it does not
};

const IdentityCase kCases[] = {
    {"the log-in's passphrase opens it", kFilePhrase, {}, true, ""},
    {"the prompt gives its passphrase", "store-phrase", {kFilePhrase}, true, ""},
    {"no passphrase given at all", "", {}, false, "no passphrase was given"},
    {"only wrong passphrases", "store-phrase", {"wrong", "also wrong"}, false, "the passphrase is wrong"},
    {"a wrong one, then the prompt cancelled", "store-phrase", {}, false, "the passphrase is wrong"},
};

bool Contains(const std::vector<std::string>& shown, const std::string& line)
{
    return std::ranges::find(shown, line) != shown.end();
}

bool ContainsStart(const std::vector<std::string>& shown, const std::string& start)
{
    return std::ranges::any_of(shown, [&](const std::string& line) { return line.starts_with(start); });
}

TEST(IdentityFiles, LoadInOrderAndSkipWhatDoesNotOpen)
{
    const CScratchHome home;
    const std::string ecdsaPath = home.Path() + "/.ssh/id_ecdsa";
    const std::string rsaPath = home.Path() + "/.ssh/id_rsa";
    for (const IdentityCase& c : kCases) {
        SCOPED_TRACE(c.what);
        CScriptedPrompt prompt;
        for (const char* text : c.typed)
            prompt.Queue({PromptAnswer::Ok, text});
        const SshSigningKeys keys = LoadIdentityFiles(home.Path(), c.loginPassphrase, prompt);

        ASSERT_EQ(keys.size(), c.ecdsaOpens ? 2u : 1u);
        EXPECT_TRUE(keys[0]->PublicBlob() == home.Ed25519());
        if (c.ecdsaOpens)
            EXPECT_TRUE(keys[1]->PublicBlob() == home.Ecdsa());
        else
            EXPECT_TRUE(Contains(prompt.Shown(), std::string("message: ") + kKeyFileSkipped + ecdsaPath + ": " +
                                                     c.ecdsaFault))
                << testing::PrintToString(prompt.Shown());
        EXPECT_TRUE(ContainsStart(prompt.Shown(), std::string("message: ") + kKeyFileSkipped + rsaPath +
                                                      ": not a valid private key file"))
            << testing::PrintToString(prompt.Shown());
        const bool asked = Contains(prompt.Shown(), "input: Passphrase for " + ecdsaPath + ":");
        EXPECT_EQ(asked, std::string(c.loginPassphrase) != kFilePhrase);
        EXPECT_EQ(prompt.RepliesLeft(), 0u);
    }
}

TEST(IdentityFiles, NoHomeOrNoFolderGivesNoKeys)
{
    const TempFolder empty;
    CScriptedPrompt prompt;
    EXPECT_TRUE(LoadIdentityFiles("", "x", prompt).empty());
    EXPECT_TRUE(LoadIdentityFiles(empty.Path(), "x", prompt).empty());
    EXPECT_TRUE(prompt.Shown().empty());
}

} // namespace
