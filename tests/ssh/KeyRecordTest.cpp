// Generated key pairs and the encrypted user key record: keys that the library accepts as
// valid, the record's exact layout, and a wrong passphrase or damaged record never giving a
// key.

#include "SshTestKeys.h"
#include "ssh/CKeySeedPool.h"
#include "ssh/SshUserKey.h"
#include "ssh/SshWire.h"

#include <gtest/gtest.h>

#include <cryptopp/des.h>
#include <cryptopp/dsa.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

namespace {

std::vector<CryptoPP::Integer> Mpints(CSshWireReader& reader, int count)
{
    std::vector<CryptoPP::Integer> values;
    for (int i = 0; i < count; ++i) {
        const std::optional<CryptoPP::Integer> value = reader.ReadMpint();
        EXPECT_TRUE(value) << "mpint " << i;
        values.push_back(value.value_or(0));
    }
    EXPECT_EQ(reader.Remaining(), 0u);
    return values;
}

bool StartsWith(const CByteBlock& block, const CByteBlock& prefix)
{
    return block.Length() >= prefix.Length() && std::equal(prefix.Data(), prefix.Data() + prefix.Length(), block.Data());
}

TEST(KeyGeneration, DsaKeyForSsh2)
{
    const SshKeyPair& keys = TestKeyPair(SshProtocol::V2);
    ASSERT_TRUE(StartsWith(keys.privateBlob, keys.publicBlob));
    CSshWireReader reader(keys.privateBlob.Bytes());
    EXPECT_TRUE(reader.ReadString() == CByteBlock(std::string_view("ssh-dss")));
    const std::vector<CryptoPP::Integer> v = Mpints(reader, 5);
    const CryptoPP::Integer &p = v[0], &q = v[1], &g = v[2], &y = v[3], &x = v[4];
    EXPECT_EQ(p.BitCount(), 1024u);
    EXPECT_EQ(q.BitCount(), 160u);

    CryptoPP::DSA::PrivateKey key;
    key.Initialize(p, q, g, x);
    CryptoPP::AutoSeededRandomPool random;
    EXPECT_TRUE(key.Validate(random, 3));
    EXPECT_EQ(key.GetGroupParameters().ExponentiateBase(x), y);
    CryptoPP::DSA::Signer signer(key);
    const std::string message = "sign me";
    std::string signature(signer.MaxSignatureLength(), '\0');
    signature.resize(signer.SignMessage(random, reinterpret_cast<const CryptoPP::byte*>(message.data()),
                                        message.size(), reinterpret_cast<CryptoPP::byte*>(signature.data())));
    EXPECT_EQ(signature.size(), 40u);
    CryptoPP::DSA::PublicKey publicKey;
    publicKey.Initialize(p, q, g, y);
    EXPECT_TRUE(CryptoPP::DSA::Verifier(publicKey).VerifyMessage(
        reinterpret_cast<const CryptoPP::byte*>(message.data()), message.size(),
        reinterpret_cast<const CryptoPP::byte*>(signature.data()), signature.size()));
}

TEST(KeyGeneration, RsaKeyWithExponent17ForSsh1)
{
    const SshKeyPair& keys = TestKeyPair(SshProtocol::V1);
    ASSERT_TRUE(StartsWith(keys.privateBlob, keys.publicBlob));
    CSshWireReader reader(keys.privateBlob.Bytes());
    const std::vector<CryptoPP::Integer> v = Mpints(reader, 8);
    const CryptoPP::Integer &n = v[0], &e = v[1], &d = v[2], &p = v[3], &q = v[4];
    EXPECT_EQ(n.BitCount(), 1024u);
    EXPECT_EQ(e, CryptoPP::Integer(17));
    EXPECT_EQ(p * q, n);
    EXPECT_EQ(v[5], d % (p - 1));
    EXPECT_EQ(v[6], d % (q - 1));
    EXPECT_EQ((v[7] * q) % p, CryptoPP::Integer::One()) << "q^-1 mod p";

    CryptoPP::InvertibleRSAFunction key;
    key.Initialize(n, e, d, p, q, v[5], v[6], v[7]);
    CryptoPP::AutoSeededRandomPool random;
    EXPECT_TRUE(key.Validate(random, 3));
}

TEST(KeySeedPool, AddsTimeIntoSlotPairsAndWraps)
{
    CKeySeedPool pool;
    for (int i = 0; i < 17; ++i)   // once round all 16 slot pairs, then the first pair again
        pool.Add(static_cast<uint16_t>(i + 1), static_cast<uint16_t>(0xFFFF));
    const CKeySeedPool::Seed seed = pool.Bytes();
    EXPECT_EQ(seed[0], 1 + 17);
    EXPECT_EQ(seed[1], 0);
    EXPECT_EQ(seed[2], 0xFE) << "0xFFFF + 0xFFFF wraps to 0xFFFE";
    EXPECT_EQ(seed[3], 0xFF);
    EXPECT_EQ(seed[60], 16);
    EXPECT_EQ(seed[62], 0xFF);

    CKeySeedPool stirred;
    stirred.Stir(std::chrono::system_clock::time_point(std::chrono::milliseconds(61'234)));
    EXPECT_EQ(stirred.Bytes()[0], 1) << "second 1 of the minute";
    EXPECT_EQ(stirred.Bytes()[2] | stirred.Bytes()[3] << 8, 234);
}

// ---------------------------------------------------------------------------------------
// The record

TEST(UserKeyRecord, RightPassphraseGivesThePairWrongOneNever)
{
    for (const SshProtocol protocol : {SshProtocol::V1, SshProtocol::V2}) {
        const SshKeyPair& keys = TestKeyPair(protocol);
        for (const std::string passphrase : {"", "secret", "pass phrase with spaces \xE9"}) {
            SCOPED_TRACE(passphrase);
            const CByteBlock record = EncryptUserKeyRecord(keys.privateBlob.Bytes(), passphrase);
            const std::optional<SshKeyPair> opened = DecryptUserKeyRecord(protocol, record.Bytes(), passphrase);
            ASSERT_TRUE(opened);
            EXPECT_TRUE(opened->publicBlob == keys.publicBlob);
            EXPECT_TRUE(opened->privateBlob == keys.privateBlob);
            for (const std::string& wrong : {passphrase + "x", std::string("Secret"), std::string("secret ")})
                EXPECT_FALSE(DecryptUserKeyRecord(protocol, record.Bytes(), wrong)) << wrong;
        }
    }
    // Many wrong passphrases, none of which may pass the digest by chance.
    const CByteBlock record = EncryptUserKeyRecord(TestKeyPair(SshProtocol::V2).privateBlob.Bytes(), "right");
    for (int i = 0; i < 500; ++i)
        ASSERT_FALSE(DecryptUserKeyRecord(SshProtocol::V2, record.Bytes(), "wrong" + std::to_string(i)));
}

// Decrypts a record as its layout is defined, with the library alone.
std::string DecryptIndependently(const CByteBlock& record, const std::string& passphrase)
{
    CryptoPP::SHA1 sha;
    std::string digests(40, '\0');
    auto* d = reinterpret_cast<CryptoPP::byte*>(digests.data());
    sha.CalculateDigest(d, reinterpret_cast<const CryptoPP::byte*>(passphrase.data()), passphrase.size());
    const std::string second = digests.substr(0, 20) + passphrase;
    sha.CalculateDigest(d + 20, reinterpret_cast<const CryptoPP::byte*>(second.data()), second.size());
    const CryptoPP::byte iv[8] = {};
    CryptoPP::CBC_Mode<CryptoPP::DES_EDE3>::Decryption cipher(d, 24, iv);
    std::string plain(record.Length(), '\0');
    cipher.ProcessData(reinterpret_cast<CryptoPP::byte*>(plain.data()), record.Data(), record.Length());
    return plain;
}

TEST(UserKeyRecord, LayoutIsPaddedBlobDigestAndFourZeros)
{
    const std::string passphrase = "layout";
    for (const size_t length : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{16}, size_t{433}, size_t{440}}) {
        SCOPED_TRACE(length);
        const std::string blob(length, '\x42');
        const CByteBlock record =
            EncryptUserKeyRecord({reinterpret_cast<const uint8_t*>(blob.data()), blob.size()}, passphrase);
        const size_t padded = (length + 7) / 8 * 8;
        ASSERT_EQ(record.Length(), padded + 24) << "a multiple of 8 gets no padding";
        const std::string plain = DecryptIndependently(record, passphrase);
        EXPECT_EQ(plain.substr(0, padded), blob + std::string(padded - length, '\0'));
        std::string digest(20, '\0');
        CryptoPP::SHA1().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                                         reinterpret_cast<const CryptoPP::byte*>(plain.data()), padded);
        EXPECT_EQ(plain.substr(padded, 20), digest);
        EXPECT_EQ(plain.substr(padded + 20), std::string(4, '\0'));
    }
}

TEST(UserKeyRecord, DamagedRecordGivesNoKey)
{
    const SshKeyPair& keys = TestKeyPair(SshProtocol::V2);
    const CByteBlock record = EncryptUserKeyRecord(keys.privateBlob.Bytes(), "pw");
    const std::span<const uint8_t> bytes = record.Bytes();
    std::vector<std::vector<uint8_t>> damaged = {
        {},
        std::vector<uint8_t>(16, 0),
        {bytes.begin(), bytes.end() - 1},                   // not whole blocks
        {bytes.begin(), bytes.end() - 8},                   // a block short
        {bytes.begin() + 8, bytes.end()},                   // the first block gone
    };
    for (const size_t at : {size_t{0}, bytes.size() / 2, bytes.size() - 30, bytes.size() - 1}) {
        damaged.emplace_back(bytes.begin(), bytes.end());
        damaged.back()[at] ^= 0x01;
    }
    for (const std::vector<uint8_t>& d : damaged)
        EXPECT_FALSE(DecryptUserKeyRecord(SshProtocol::V2, d, "pw")) << d.size();
    EXPECT_FALSE(DecryptUserKeyRecord(SshProtocol::V1, bytes, "pw")) << "an SSH2 key is no SSH1 key";

    // A record whose digest matches but which holds no private key of the protocol.
    const CByteBlock notAKey = EncryptUserKeyRecord(keys.publicBlob.Bytes(), "pw");
    EXPECT_FALSE(DecryptUserKeyRecord(SshProtocol::V2, notAKey.Bytes(), "pw"));
}

} // namespace
