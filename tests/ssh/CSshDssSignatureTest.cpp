// "ssh-dss" verification: signatures of a real DSA key in both forms verify; a changed
// message, a signature of another form or size, and key blobs that are cut short, named
// otherwise or hold values that are no key all fail, without an exception escaping.

#include "SshTestDssKey.h"

#include "ssh/CSshDssSignature.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const Bytes kHash = Counting(0x40, 20);

struct VerifyCase {
    const char* name;
    std::function<Bytes()> key;
    std::function<Bytes()> signature;
    bool valid;
};

class CSshDssSignatureTest : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(CSshDssSignatureTest, Verifies)
{
    EXPECT_EQ(CSshDssSignature::Verify(GetParam().key(), GetParam().signature(), kHash), GetParam().valid);
}

const SshTestDssKey& Key()
{
    return SshTestDssKey::Get();
}

Bytes GoodKey()
{
    return Key().Blob();
}

Bytes GoodSignature()
{
    return Key().Sign(kHash);
}

Bytes Wrapped(std::string_view name, const Bytes& signature)
{
    CSshWireWriter blob;
    blob.AppendString(name);
    blob.AppendString(signature);
    return {blob.Bytes().begin(), blob.Bytes().end()};
}

INSTANTIATE_TEST_SUITE_P(
    Table, CSshDssSignatureTest,
    ::testing::Values(
        VerifyCase{"Wrapped", GoodKey, GoodSignature, true},
        VerifyCase{"Bare", GoodKey, [] { return Key().Sign(kHash, true); }, true},
        VerifyCase{"OtherMessage", GoodKey, [] { return Key().Sign(Counting(0x41, 20)); }, false},
        VerifyCase{"NamedRsa", GoodKey, [] { return Wrapped("ssh-rsa", Key().Sign(kHash, true)); }, false},
        VerifyCase{"ShortSignature", GoodKey,
                   [] {
                       Bytes raw = Key().Sign(kHash, true);
                       raw.pop_back();
                       return Wrapped("ssh-dss", raw);
                   },
                   false},
        VerifyCase{"Bare39", GoodKey,
                   [] {
                       Bytes raw = Key().Sign(kHash, true);
                       raw.pop_back();
                       return raw;
                   },
                   false},
        VerifyCase{"KeyCutShort",
                   [] {
                       Bytes key = GoodKey();
                       key.resize(key.size() - 3);
                       return key;
                   },
                   GoodSignature, false},
        VerifyCase{"KeyNamedRsa",
                   [] {
                       Bytes key = GoodKey();
                       key[8] = 'r';   // "ssh-dss" -> "ssh-rss"
                       return key;
                   },
                   GoodSignature, false},
        VerifyCase{"SubgroupOrderOne",
                   [] {
                       const CryptoPP::Integer one = CryptoPP::Integer::One();
                       return Key().Blob(nullptr, &one);
                   },
                   GoodSignature, false},
        VerifyCase{"PublicValueZero",
                   [] {
                       const CryptoPP::Integer zero = CryptoPP::Integer::Zero();
                       return Key().Blob(nullptr, nullptr, &zero);
                   },
                   GoodSignature, false},
        VerifyCase{"PrimeTooLarge",
                   [] {
                       const CryptoPP::Integer huge = CryptoPP::Integer::Power2(CSshDssSignature::kMaxPrimeBits) + 1;
                       return Key().Blob(&huge);
                   },
                   GoodSignature, false},
        VerifyCase{"Empty", [] { return Bytes{}; }, [] { return Bytes{}; }, false}),
    [](const auto& info) { return info.param.name; });

} // namespace
