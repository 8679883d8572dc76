// Key derivation against values computed independently (SHA-1 over the concatenations of
// RFC 4253 section 7.2): a value of one digest, of two (K1 || K2) and of three, where K3
// hashes K1 || K2; the letter and the session identifier each change the value.

#include "SshTestBytes.h"

#include "ssh/SshKeyDerivation.h"

#include <cryptopp/sha.h>

#include <gtest/gtest.h>

namespace {

struct DerivationCase {
    SshKeyLetter letter;
    uint32_t length;
    bool sessionIdIsHash;   // the first exchange: session identifier = H
    const char* expected;
};

class SshKeyDerivationTest : public ::testing::TestWithParam<DerivationCase> {};

TEST_P(SshKeyDerivationTest, MatchesTheKnownValue)
{
    // K as the mpint of 0x80 81 .. 97 (with its sign byte), H = 10 11 .. 23, the session
    // identifier A0 A1 .. B3.
    const CByteBlock k(Hex("0000001900808182838485868788898a8b8c8d8e8f9091929394959697"));
    const CByteBlock h(Counting(0x10, 20));
    const CByteBlock sessionId = GetParam().sessionIdIsHash ? h : CByteBlock(Counting(0xA0, 20));
    CryptoPP::SHA1 sha1;
    const CByteBlock value = DeriveSshKey(sha1, k, h, GetParam().letter, sessionId, GetParam().length);
    EXPECT_EQ(HexOf(value.Bytes()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sha1, SshKeyDerivationTest,
    ::testing::Values(
        DerivationCase{SshKeyLetter::KeyClientToServer, 16, false, "746d98c2c0a7b997b491ec1f01d20939"},
        DerivationCase{SshKeyLetter::IvClientToServer, 32, false,
                       "d460cd9ed44c9c3a0d554e543ed8fc3197f1a3e7dd20b446ed07769d4bd7f75d"},
        DerivationCase{SshKeyLetter::MacServerToClient, 40, false,
                       "abe99d63955512c3a31281ac11e4f60539c02c95a2da1d0953f9acbf0006e126acdc2613158a009b"},
        DerivationCase{SshKeyLetter::KeyServerToClient, 24, true, "dbf0369eec9251c5245e2a9eb0a113779dc19bc121b54a90"}));

} // namespace
