// The user's private key files as OpenSSH's ssh-keygen writes them: each type, plain and
// passphrase-protected, openssh-key-v1 and PEM RSA, reads to the key whose public blob
// `ssh-keygen -y` gives and signs so that Crypto++ verifies; wrong passphrases, cancels and
// damaged files end in a clear error.

#include "RunProcess.h"
#include "SshSignatureCheck.h"
#include "TempFolder.h"
#include "ssh/COpenSshKeyFile.h"
#include "ssh/SshBcryptPbkdf.h"
#include "ssh/SshKeyText.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct GeneratedKey {
    const char* what;
    const char* options;   // ssh-keygen's type options
    const char* passphrase;
    SshKeyType type;
};

const GeneratedKey kGenerated[] = {
    {"ed25519", "-t ed25519", "", SshKeyType::Ed25519},
    {"ed25519 with a passphrase", "-t ed25519", "correct horse", SshKeyType::Ed25519},
    {"ecdsa 256", "-t ecdsa -b 256", "", SshKeyType::EcdsaP256},
    {"ecdsa 384 with a passphrase", "-t ecdsa -b 384", "correct horse", SshKeyType::EcdsaP384},
    {"ecdsa 521", "-t ecdsa -b 521", "", SshKeyType::EcdsaP521},
    {"rsa", "-t rsa -b 2048", "", SshKeyType::Rsa},
    {"rsa with a passphrase and 20 rounds", "-t rsa -b 3072 -a 20", "correct horse", SshKeyType::Rsa},
    {"rsa PEM", "-t rsa -b 2048 -m PEM", "", SshKeyType::Rsa},
    {"rsa PEM with a passphrase", "-t rsa -b 2048 -m PEM", "correct horse", SshKeyType::Rsa},
};

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// Makes a key with ssh-keygen in `folder`; its path.
std::string MakeKey(const TempFolder& folder, const GeneratedKey& g)
{
    const std::string path = folder / "key";
    const ProcessResult made = RunProcess(std::string("ssh-keygen -q ") + g.options + " -C 'alice@example' -N " +
                                          Quote(g.passphrase) + " -f " + path);
    EXPECT_EQ(made.status, 0) << made.err;
    return path;
}

// The public blob that `ssh-keygen -y` derives from the private key file.
CByteBlock PublicBlobOf(const std::string& path, const std::string& passphrase)
{
    const ProcessResult derived = RunProcess("ssh-keygen -y -P " + Quote(passphrase) + " -f " + path);
    EXPECT_EQ(derived.status, 0) << derived.err;
    const size_t start = derived.out.find(' ') + 1;
    return DecodeBase64(derived.out.substr(start, derived.out.find(' ', start) - start));
}

COpenSshKeyFile::PassphraseSource Always(const std::string& passphrase, int& asked)
{
    return [&asked, passphrase](int) -> std::optional<std::string> {
        ++asked;
        return passphrase;
    };
}

TEST(OpenSshKeyFile, KeysMadeBySshKeygenReadAndSign)
{
    const std::vector<uint8_t> data{'d', 'a', 't', 'a'};
    for (const GeneratedKey& g : kGenerated) {
        SCOPED_TRACE(g.what);
        TempFolder folder;
        const std::string path = MakeKey(folder, g);
        int asked = 0;
        const OpenSshKeyFile file = COpenSshKeyFile::Read(path, Always(g.passphrase, asked));
        ASSERT_TRUE(file.key) << file.message;
        EXPECT_EQ(asked, std::string(g.passphrase).empty() ? 0 : 1);
        EXPECT_EQ(file.key->Type(), g.type);
        EXPECT_TRUE(file.key->PublicBlob() == PublicBlobOf(path, g.passphrase));
        if (!std::string(g.options).ends_with("PEM")) {
            EXPECT_EQ(file.comment, "alice@example");
        }
        const std::string algorithm = file.key->SignatureAlgorithms().front();
        const std::optional<CByteBlock> signature = file.key->Sign(data, algorithm);
        ASSERT_TRUE(signature);
        EXPECT_TRUE(signature_check::Verify(file.key->PublicBlob(), *signature, data, algorithm));
    }
}

// A wrong passphrase is asked again up to the limit; a right one on a later attempt opens the
// key; a cancel ends at once.
TEST(OpenSshKeyFile, PassphrasesAreRetriedThenRefused)
{
    for (const GeneratedKey& g : {kGenerated[1], kGenerated[8]}) {
        SCOPED_TRACE(g.what);
        TempFolder folder;
        const std::string path = MakeKey(folder, g);
        int asked = 0;
        OpenSshKeyFile file = COpenSshKeyFile::Read(path, Always("wrong", asked));
        EXPECT_FALSE(file.key);
        EXPECT_EQ(file.error, KeyFileError::WrongPassphrase);
        EXPECT_EQ(asked, COpenSshKeyFile::kMaxAttempts);

        file = COpenSshKeyFile::Read(path, [&](int attempt) -> std::optional<std::string> {
            return attempt == 2 ? g.passphrase : "wrong";
        });
        EXPECT_TRUE(file.key) << file.message;

        file = COpenSshKeyFile::Read(path, [](int) { return std::optional<std::string>(); });
        EXPECT_EQ(file.error, KeyFileError::Cancelled);
        file = COpenSshKeyFile::Read(path, nullptr);
        EXPECT_EQ(file.error, KeyFileError::Cancelled);
    }
}

// Every cut of the file's text, and every changed byte of a plain key's data, ends in an
// error or, for a change in a part that is not checked (the comment), the same key.
TEST(OpenSshKeyFile, DamagedFilesAreRefusedCleanly)
{
    for (const GeneratedKey& g : {kGenerated[0], kGenerated[1], kGenerated[7], kGenerated[8]}) {
        SCOPED_TRACE(g.what);
        TempFolder folder;
        const std::string text = ReadWholeFile(MakeKey(folder, g));
        int asked = 0;
        for (size_t length = 0; length + 40 < text.size(); length += 37) {
            const OpenSshKeyFile file = COpenSshKeyFile::Parse(text.substr(0, length), Always(g.passphrase, asked));
            EXPECT_FALSE(file.key) << length;
            EXPECT_NE(file.message, "");
        }
    }
    // A changed character either spoils the file or leaves a key that is the same and signs
    // (a PEM RSA key with a damaged private exponent used to read, then fail to sign).
    const uint8_t data[] = {1, 2, 3};
    for (const GeneratedKey& g : {kGenerated[0], kGenerated[7]}) {
        SCOPED_TRACE(g.what);
        TempFolder folder;
        const std::string text = ReadWholeFile(MakeKey(folder, g));
        const CByteBlock original = COpenSshKeyFile::Parse(text, nullptr).key.value().PublicBlob();
        const size_t bodyStart = text.find('\n') + 1;
        for (size_t at = bodyStart; at < text.size() - 40; at += 5) {
            std::string changed = text;
            changed[at] = changed[at] == 'A' ? 'B' : 'A';
            const OpenSshKeyFile file = COpenSshKeyFile::Parse(changed, nullptr);
            if (file.key) {
                EXPECT_TRUE(file.key->PublicBlob() == original) << at;
                EXPECT_TRUE(file.key->Sign(data, file.key->SignatureAlgorithms().front())) << at;
            } else {
                EXPECT_NE(file.message, "") << at;
            }
        }
    }
}

TEST(OpenSshKeyFile, UnknownFormsAndParametersAreNamed)
{
    const struct {
        const char* what;
        std::string text;
        KeyFileError error;
    } cases[] = {
        {"no key block", "just text\n", KeyFileError::NotAKey},
        {"a PEM EC key", "-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----\n", KeyFileError::NotAKey},
        {"PEM encrypted with DES",
         "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: DES-EDE3-CBC,0011223344556677\n\n"
         "AAAAAAAAAAAAAAAAAAAAAA==\n-----END RSA PRIVATE KEY-----\n",
         KeyFileError::Unsupported},
        {"no openssh-key-v1 magic", "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n",
         KeyFileError::NotAKey},
    };
    for (const auto& c : cases) {
        const OpenSshKeyFile file = COpenSshKeyFile::Parse(c.text, nullptr);
        EXPECT_EQ(file.error, c.error) << c.what << ": " << file.message;
    }
}

TEST(OpenSshKeyFile, DefaultIdentityFilesAreThoseThatExist)
{
    TempFolder home;
    std::filesystem::create_directories(home / ".ssh");
    EXPECT_TRUE(COpenSshKeyFile::DefaultIdentityFiles(home.Path()).empty());
    for (const char* name : {"id_rsa", "id_ed25519", "id_dsa"})
        std::ofstream(home / (std::string(".ssh/") + name)) << "key";
    std::filesystem::create_directories(home / ".ssh/id_ecdsa");
    EXPECT_EQ(COpenSshKeyFile::DefaultIdentityFiles(home.Path()),
              (std::vector<std::string>{home / ".ssh/id_ed25519", home / ".ssh/id_rsa"}));
}

// The published test vector of bcrypt_pbkdf ("password", "salt", 4 rounds, 32 bytes).
TEST(OpenSshKeyFile, BcryptPbkdfMatchesItsTestVector)
{
    const std::string salt = "salt";
    const CryptoPP::SecByteBlock key =
        BcryptPbkdf("password", {reinterpret_cast<const uint8_t*>(salt.data()), salt.size()}, 4, 32);
    const uint8_t expected[] = {0x5b, 0xbf, 0x0c, 0xc2, 0x93, 0x58, 0x7f, 0x1c, 0x36, 0x35, 0x55,
                                0x5c, 0x27, 0x79, 0x65, 0x98, 0xd4, 0x7e, 0x57, 0x90, 0x71, 0xbf,
                                0x42, 0x7e, 0x9d, 0x8f, 0xbe, 0x84, 0x2a, 0xba, 0x34, 0xd9};
    EXPECT_TRUE(std::equal(key.begin(), key.end(), std::begin(expected), std::end(expected)));
}

} // namespace
