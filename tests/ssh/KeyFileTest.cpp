// Key texts and key files: the exact layout written, reading back what was written, the
// leniency of the reader (headers, base64 noise), what makes a file invalid, and agreement
// with OpenSSH's ssh-keygen in both directions.

#include "RunProcess.h"
#include "TempFolder.h"
#include "ssh/SshKeyText.h"
#include "ssh/SshUserKey.h"
#include "ssh/SshWire.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

CByteBlock Bytes(std::string_view text)
{
    return CByteBlock(text);
}

std::string AsString(const CByteBlock& block)
{
    return {reinterpret_cast<const char*>(block.Data()), block.Length()};
}

// An SSH1 public key blob whose modulus has exactly `bits` bits.
CByteBlock Ssh1PublicBlob(unsigned bits)
{
    CSshWireWriter writer;
    writer.AppendMpint(CryptoPP::Integer::Power2(bits - 1) + 12345);
    writer.AppendMpint(CryptoPP::Integer(17));
    return CByteBlock(writer.Bytes());
}

std::string Ssh1Decimal(unsigned bits)
{
    return CryptoPP::IntToString(CryptoPP::Integer::Power2(bits - 1) + 12345);
}

// Blob bytes 0, 1, 2, ... of the given length.
CByteBlock Counting(size_t length)
{
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
        bytes += static_cast<char>(i);
    return Bytes(bytes);
}

constexpr const char* kPublicBlock = "---- BEGIN SSH2 PUBLIC KEY ----\r\n"
                                     "Subject: alice\r\n"
                                     "AAECAw==\r\n"
                                     "---- END SSH2 PUBLIC KEY ----\r\n";

TEST(KeyText, WrittenLayout)
{
    EXPECT_EQ(FormatKeyText(SshProtocol::V2, SshKeyKind::Public, Counting(4).Bytes(), "alice"), kPublicBlock);
    EXPECT_EQ(FormatKeyText(SshProtocol::V1, SshKeyKind::Private, Counting(1).Bytes(), "bob"),
              "---- BEGIN SSH1 ENCRYPTED PRIVATE KEY ----\r\nSubject: bob\r\nAA==\r\n"
              "---- END SSH1 ENCRYPTED PRIVATE KEY ----\r\n");
    EXPECT_EQ(FormatKeyText(SshProtocol::V1, SshKeyKind::Public, Ssh1PublicBlob(512).Bytes(), "carol"),
              "512 17 " + Ssh1Decimal(512) + " carol\r\n");
    EXPECT_EQ(FormatKeyText(SshProtocol::V1, SshKeyKind::Public, Counting(9).Bytes(), "carol"), std::nullopt)
        << "not two mpints";
}

TEST(KeyText, WhatIsWrittenReadsBackWithItsName)
{
    struct Case {
        SshProtocol protocol;
        SshKeyKind kind;
        CByteBlock blob;
        std::string name;
    };
    const Case cases[] = {
        {SshProtocol::V2, SshKeyKind::Public, Counting(1), "alice"},
        {SshProtocol::V2, SshKeyKind::Public, Counting(52), "host.example.com"},   // 70 base64 characters
        {SshProtocol::V2, SshKeyKind::Public, Counting(53), "192.0.2.7"},
        {SshProtocol::V2, SshKeyKind::Private, Counting(440), "user with spaces "},
        {SshProtocol::V1, SshKeyKind::Private, Counting(105), "bob"},
        {SshProtocol::V1, SshKeyKind::Public, Ssh1PublicBlob(1024), "carol@host"},
        {SshProtocol::V1, SshKeyKind::Public, Ssh1PublicBlob(512), "dave"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> text = FormatKeyText(c.protocol, c.kind, c.blob.Bytes(), c.name);
        ASSERT_TRUE(text);
        const std::optional<SshNamedKey> key = ParseKeyText(*text, c.protocol, c.kind);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->name, c.name);
        EXPECT_TRUE(key->blob == c.blob);

        ASSERT_TRUE(text->ends_with("\r\n"));
        std::vector<std::string> lines;
        for (size_t at = 0; at < text->size();) {
            const size_t end = text->find("\r\n", at);
            lines.push_back(text->substr(at, end - at));
            at = end + 2;
        }
        EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), std::ssize(lines)) << "every line ends with CR LF";
        if (lines.size() < 4)
            continue;
        for (size_t i = 2; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), i + 2 < lines.size() ? 70u : lines[i].size()) << "base64 line " << i;
        EXPECT_LE(lines[lines.size() - 2].size(), 70u);
    }
}

TEST(KeyText, ReaderIgnoresWhatIsNotKeyData)
{
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"as written", kPublicBlock},
        {"Comments in quotes, with escapes and a line break",
         "---- BEGIN SSH2 PUBLIC KEY ----\r\nSubject: alice\r\n"
         "Comments: \"a \\\"key\\\" with +/= and\r\nmore\"\r\nAAECAw==\r\n---- END SSH2 PUBLIC KEY ----\r\n"},
        {"unquoted header continued by a backslash, before the subject",
         "---- BEGIN SSH2 PUBLIC KEY ----\nx-note: first part \\\nsecond part AAAA\nsubject: alice\nAAECAw==\n"
         "---- END SSH2 PUBLIC KEY ----\n"},
        {"text around the block, LF line ends",
         "saved by hand\n---- BEGIN SSH2 PUBLIC KEY ----\nSubject:    alice\nAAECAw==\n---- END SSH2 PUBLIC KEY ----\n"
         "---- BEGIN SSH2 PUBLIC KEY ----\nSubject: mallory\n"},
        {"line breaks, spaces, tabs and quotes in the body",
         "---- BEGIN SSH2 PUBLIC KEY ----\r\nSubject: alice\r\n\"AA\r\n E\tC\"\r\n\r\nA w = =\r\n"
         "---- END SSH2 PUBLIC KEY ----\r\n"},
        {"decoding stops at a group that starts with =",
         "---- BEGIN SSH2 PUBLIC KEY ----\r\nSubject: alice\r\nAAECAw==\r\n=AAAA\r\n---- END SSH2 PUBLIC KEY ----"},
    };
    for (const Case& c : cases) {
        const std::optional<SshNamedKey> key = ParseKeyText(c.text, SshProtocol::V2, SshKeyKind::Public);
        ASSERT_TRUE(key) << c.what;
        EXPECT_EQ(key->name, "alice") << c.what;
        EXPECT_EQ(AsString(key->blob), AsString(Counting(4))) << c.what;
    }
}

TEST(KeyText, Base64Groups)
{
    const std::pair<std::string, std::string> cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QQ==QUJD", "AABC"},   // a padded group does not end the data; one starting with "=" does
        {"QUJD=QUJD", "ABC"},
        {"Q=JD", ""},
        {"QUJDRA", "ABCD"},     // a group cut short by the end counts as padded
        {"QUJDR", "ABC"},
        {"Q U\r\nJ\"D-", "ABC"},
        {"", ""},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(AsString(DecodeBase64(text)), bytes) << text;
    EXPECT_EQ(EncodeBase64(Bytes("ABCD").Bytes()), "QUJDRA==");
}

TEST(KeyText, InvalidFiles)
{
    const std::string begin = "---- BEGIN SSH2 PUBLIC KEY ----\r\n";
    const std::string end = "---- END SSH2 PUBLIC KEY ----\r\n";
    const std::string subject = "Subject: alice\r\n";
    struct Case {
        const char* what;
        std::string text;
        SshProtocol protocol = SshProtocol::V2;
        SshKeyKind kind = SshKeyKind::Public;
    };
    const Case cases[] = {
        {"no BEGIN line", subject + "AAECAw==\r\n" + end},
        {"no END line", begin + subject + "AAECAw==\r\n"},
        {"END before BEGIN", end + begin + subject + "AAECAw==\r\n"},
        {"no Subject", begin + "AAECAw==\r\n" + end},
        {"an empty Subject", begin + "Subject: \r\nAAECAw==\r\n" + end},
        {"no key bytes", begin + subject + end},
        {"Comments without its closing quote", begin + subject + "Comments: \"open\r\nAAECAw==\r\n" + end},
        {"a private key read as a public key", *FormatKeyText(SshProtocol::V2, SshKeyKind::Private,
                                                              Counting(4).Bytes(), "alice")},
        {"an SSH2 backup read as SSH1",
         *FormatKeyText(SshProtocol::V2, SshKeyKind::Private, Counting(4).Bytes(), "alice"), SshProtocol::V1,
         SshKeyKind::Private},
        {"an SSH1 backup read as SSH2",
         *FormatKeyText(SshProtocol::V1, SshKeyKind::Private, Counting(4).Bytes(), "alice"), SshProtocol::V2,
         SshKeyKind::Private},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseKeyText(c.text, c.protocol, c.kind).has_value(), false) << c.what;
}

TEST(KeyText, Ssh1PublicKeyLine)
{
    const std::string n512 = Ssh1Decimal(512);
    const std::string n1024 = Ssh1Decimal(1024);
    struct Case {
        const char* what;
        std::string line;
        bool valid;
    };
    const Case cases[] = {
        {"512 bits", "512 17 " + n512 + " alice\r\n", true},
        {"1024 bits, blanks before and between", " \t1024 \t35 " + n1024 + "  alice", true},
        {"2048 bits", "2048 17 " + Ssh1Decimal(2048) + " alice", false},
        {"511 bits", "511 17 " + Ssh1Decimal(511) + " alice", false},
        {"bits not those of n", "1023 17 " + n1024 + " alice", false},
        {"bits not those of n, the other way", "1024 17 " + n512 + " alice", false},
        {"no name", "512 17 " + n512 + "\r\nalice", false},
        {"e not decimal", "512 0x11 " + n512 + " alice", false},
        {"n not decimal", "512 17 " + n512 + "h alice", false},
        {"bits far too large", "99999999999999999999 17 " + n512 + " alice", false},
    };
    for (const Case& c : cases) {
        const std::optional<SshNamedKey> key = ParseKeyText(c.line, SshProtocol::V1, SshKeyKind::Public);
        ASSERT_EQ(key.has_value(), c.valid) << c.what;
        if (key) {
            EXPECT_EQ(key->name, "alice") << c.what;
        }
    }
    const std::optional<SshNamedKey> key = ParseKeyText(cases[1].line, SshProtocol::V1, SshKeyKind::Public);
    CSshWireReader blob(key->blob.Bytes());
    EXPECT_EQ(CryptoPP::IntToString(*blob.ReadMpint()), n1024);
    EXPECT_EQ(blob.ReadMpint(), CryptoPP::Integer(35));
}

TEST(KeyFile, ReadFailuresSayWhy)
{
    TempFolder folder;
    const std::string path = folder / "key.pub";
    EXPECT_EQ(ReadKeyFile(path, SshProtocol::V2, SshKeyKind::Public).error,
              path + ": cannot read the key file: No such file or directory");
    std::ofstream(path) << "nothing";
    EXPECT_EQ(ReadKeyFile(path, SshProtocol::V2, SshKeyKind::Public).error, "Invalid public key file format.");
    EXPECT_EQ(ReadKeyFile(path, SshProtocol::V1, SshKeyKind::Private).error, "Invalid private key file format.");
    std::ofstream(path) << kPublicBlock;
    const SshKeyFile read = ReadKeyFile(path, SshProtocol::V2, SshKeyKind::Public);
    ASSERT_TRUE(read.key) << read.error;
    EXPECT_EQ(read.key->name, "alice");
}

// ---------------------------------------------------------------------------------------
// OpenSSH's ssh-keygen

std::string Quote(const std::string& path)
{
    return "'" + path + "'";
}

TEST(KeyFileWithSshKeygen, ExportedPublicKeyIsAcceptedAsRfc4716)
{
    TempFolder folder;
    const SshKeyPair keys = GenerateKeyPair(SshProtocol::V2, {});
    const std::string exported = folder / "alice.pub";
    std::ofstream(exported, std::ios::binary)
        << *FormatKeyText(SshProtocol::V2, SshKeyKind::Public, keys.publicBlob.Bytes(), "alice");

    const ProcessResult imported = RunProcess("ssh-keygen -i -m RFC4716 -f " + Quote(exported));
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "ssh-dss " + EncodeBase64(keys.publicBlob.Bytes()) + "\n");

    const std::string authorized = folder / "authorized_keys";
    std::ofstream(authorized) << imported.out;
    const ProcessResult listed = RunProcess("ssh-keygen -l -f " + Quote(authorized));
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(listed.out.starts_with("1024 SHA256:")) << listed.out;
    EXPECT_NE(listed.out.find("(DSA)"), std::string::npos) << listed.out;
}

TEST(KeyFileWithSshKeygen, ExportedDsaKeyIsRead)
{
    TempFolder folder;
    const std::string key = folder / "k";
    const ProcessResult made = RunProcess("ssh-keygen -q -t dsa -N '' -C tester -f " + Quote(key));
    ASSERT_EQ(made.status, 0) << made.err;
    const ProcessResult exported = RunProcess("ssh-keygen -e -f " + Quote(key + ".pub"));
    ASSERT_EQ(exported.status, 0) << exported.err;
    ASSERT_TRUE(exported.out.starts_with("---- BEGIN SSH2 PUBLIC KEY ----\nComment: \"")) << exported.out;

    // Its file has a "Comment:" header but no "Subject:", which names the host; with one
    // added as its first header, the key reads as the blob of the OpenSSH ".pub" line.
    EXPECT_FALSE(ParseKeyText(exported.out, SshProtocol::V2, SshKeyKind::Public));
    std::string named = exported.out;
    named.insert(named.find('\n') + 1, "Subject: server.example\n");
    const std::optional<SshNamedKey> read = ParseKeyText(named, SshProtocol::V2, SshKeyKind::Public);
    ASSERT_TRUE(read) << named;
    EXPECT_EQ(read->name, "server.example");

    std::istringstream line(ReadWholeFile(key + ".pub"));
    std::string algorithm, base64;
    line >> algorithm >> base64;
    EXPECT_EQ(algorithm, "ssh-dss");
    EXPECT_EQ(EncodeBase64(read->blob.Bytes()), base64);
}

// OpenSSH's one-line form: ssh-keygen reads it back as the same key (its fingerprint of the
// line equals the one of its own ".pub" file); a blob without a key type name, or a comment
// that would break the line, gives none.
TEST(KeyText, OpenSshLineIsWhatSshKeygenReads)
{
    TempFolder folder;
    const std::string key = folder / "key";
    ASSERT_EQ(RunProcess("ssh-keygen -q -t ed25519 -N '' -C original -f " + key).status, 0);
    std::istringstream pub(ReadWholeFile(key + ".pub"));
    std::string algorithm, base64;
    pub >> algorithm >> base64;
    const CByteBlock blob = DecodeBase64(base64);

    const std::optional<std::string> line = FormatOpenSshPublicKey(blob.Bytes(), "alice");
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "ssh-ed25519 " + base64 + " alice\n");
    EXPECT_EQ(FormatOpenSshPublicKey(blob.Bytes(), ""), "ssh-ed25519 " + base64 + "\n");
    std::ofstream(folder / "line.pub") << *line;
    const ProcessResult ours = RunProcess("ssh-keygen -l -f " + (folder / "line.pub"));
    const ProcessResult theirs = RunProcess("ssh-keygen -l -f " + key + ".pub");
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out.substr(0, ours.out.find(" alice")), theirs.out.substr(0, theirs.out.find(" original")));

    EXPECT_FALSE(FormatOpenSshPublicKey(blob.Bytes(), "two\nlines"));
    // No blob; a name longer than the blob; a name with a blank.
    const CByteBlock bads[] = {CByteBlock(), Bytes(std::string_view("\0\0\0\x09ssh", 7)),
                               Bytes(std::string_view("\0\0\0\x03" "a b", 7))};
    for (const CByteBlock& bad : bads)
        EXPECT_FALSE(FormatOpenSshPublicKey(bad.Bytes(), "alice")) << AsString(bad);
}

} // namespace
