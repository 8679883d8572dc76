// The signature algorithm a user key is offered with: an "ssh-rsa" key takes the best RSA
// SHA-2 name that the server's signature algorithms list, and "ssh-rsa" without a list or
// without such a name; other keys take their own type. A key the server accepts is signed
// by the owner, who is asked with an event and answers later.

#include "ssh/CSsh2UserAuth.h"
#include "ssh/CSshError.h"
#include "ssh/SshMessages.h"

#include <gtest/gtest.h>

namespace {

// Keeps what the authentication layer sends and tells.
class CRecordingLink : public ISsh2Link {
public:
    void SendMessage(std::span<const uint8_t> payload) override { sent.emplace_back(payload.begin(), payload.end()); }
    void Emit(CSsh2Event event) override { events.push_back(std::move(event)); }
    void EmitData(std::span<const uint8_t> bytes) override
    {
        events.push_back({.kind = CSsh2Event::Kind::Data, .bytes = {bytes.begin(), bytes.end()}});
    }

    std::vector<std::vector<uint8_t>> sent;
    std::vector<CSsh2Event> events;
};

// A key of the given type that is offered and never asked to sign.
class CUnsignedKey : public ISshSigningKey {
public:
    explicit CUnsignedKey(std::string type) : m_type(std::move(type)) {}
    const CByteBlock& PublicBlob() const override { return m_blob; }
    std::string KeyType() const override { return m_type; }
    std::vector<std::string> SignatureAlgorithms() const override { return {m_type}; }
    std::optional<CByteBlock> Sign(std::span<const uint8_t>, std::string_view) const override
    {
        ADD_FAILURE() << "signed without the server's acceptance";
        return std::nullopt;
    }

private:
    std::string m_type;
    CByteBlock m_blob{std::vector<uint8_t>{1, 2, 3}};
};

std::vector<uint8_t> Failure(std::string_view methods)
{
    CSshWireWriter failure;
    failure.AppendByte(SSH_MSG_USERAUTH_FAILURE);
    failure.AppendString(methods);
    failure.AppendBoolean(false);
    return {failure.Bytes().begin(), failure.Bytes().end()};
}

struct AlgorithmCase {
    const char* name;
    const char* keyType;
    std::optional<std::vector<std::string>> serverSignatures;
    const char* offered;

    friend void PrintTo(const AlgorithmCase& c, std::ostream* os) { *os << c.name; }
};

class CSsh2UserAuthAlgorithmTest : public ::testing::TestWithParam<AlgorithmCase> {};

TEST_P(CSsh2UserAuthAlgorithmTest, OffersTheKeyWithTheServersBestAlgorithm)
{
    const AlgorithmCase& c = GetParam();
    CRecordingLink link;
    CSsh2UserAuth auth(link, "", "");
    if (c.serverSignatures)
        auth.SetServerSignatureAlgorithms(*c.serverSignatures);
    auth.Start(CByteBlock(std::vector<uint8_t>(20, 7)));
    auth.OnServiceAccept();
    auth.SupplyLogin({.user = "tester", .usePublicKey = true, .password = "passphrase"});
    auth.OnMessage(Failure("publickey"));
    SshSigningKeys keys;
    keys.push_back(std::make_unique<CUnsignedKey>(c.keyType));
    auth.SupplyUserKeys(std::move(keys));

    ASSERT_EQ(link.sent.size(), 3u);   // SERVICE_REQUEST, "none", the query
    CSshWireReader query(link.sent[2]);
    query.Skip(1);
    for (const char* expected : {"tester", "ssh-connection", "publickey"})
        EXPECT_EQ(query.ReadString(), CByteBlock(std::string_view(expected)));
    EXPECT_EQ(query.ReadBoolean(), false);
    EXPECT_EQ(query.ReadString(), CByteBlock(std::string_view(c.offered)));
}

// Public-key log-in up to the server's PK_OK for one key of `type`, offered with `type`.
struct AcceptedKey {
    CRecordingLink link;
    CSsh2UserAuth auth{link, "", ""};
    const CByteBlock sessionId{std::vector<uint8_t>(20, 7)};
    const ISshSigningKey* key = nullptr;

    explicit AcceptedKey(const std::string& type)
    {
        auth.Start(sessionId);
        auth.OnServiceAccept();
        auth.SupplyLogin({.user = "tester", .usePublicKey = true, .password = ""});
        auth.OnMessage(Failure("publickey"));
        SshSigningKeys keys;
        keys.push_back(std::make_unique<CUnsignedKey>(type));
        key = keys.front().get();
        auth.SupplyUserKeys(std::move(keys));
        CSshWireWriter accepted;
        accepted.AppendByte(SSH_MSG_USERAUTH_PK_OK);
        accepted.AppendString(type);
        accepted.AppendString(key->PublicBlob());
        auth.OnMessage(accepted.Bytes());
    }
};

TEST(CSsh2UserAuthSigning, TheOwnerSignsTheRequestLater)
{
    AcceptedKey accepted("ssh-ed25519");
    ASSERT_FALSE(accepted.link.events.empty());
    const CSsh2Event& asked = accepted.link.events.back();
    ASSERT_EQ(asked.kind, CSsh2Event::Kind::SignatureNeeded);
    EXPECT_EQ(asked.key, accepted.key);
    EXPECT_EQ(asked.text, "ssh-ed25519");
    ASSERT_EQ(accepted.link.sent.size(), 3u) << "nothing is sent before the signature";

    const CByteBlock signature(std::vector<uint8_t>{9, 8, 7});
    accepted.auth.SupplySignature(signature);
    ASSERT_EQ(accepted.link.sent.size(), 4u);
    const std::vector<uint8_t>& request = accepted.link.sent[3];
    // The data signed is the session identifier and the request; the request ends with the
    // signature.
    CSshWireWriter signedData;
    signedData.AppendString(accepted.sessionId);
    CSshWireWriter tail;
    tail.AppendString(signature);
    const std::vector<uint8_t> unsignedRequest(request.begin(), request.end() - static_cast<long>(tail.Bytes().size()));
    signedData.AppendRaw(unsignedRequest);
    EXPECT_EQ(asked.bytes, std::vector<uint8_t>(signedData.Bytes().begin(), signedData.Bytes().end()));
    EXPECT_TRUE(std::equal(tail.Bytes().begin(), tail.Bytes().end(), request.end() - static_cast<long>(tail.Bytes().size())));

    accepted.auth.SupplySignature(signature);
    EXPECT_EQ(accepted.link.sent.size(), 4u) << "an answer nobody asked for is ignored";
}

TEST(CSsh2UserAuthSigning, NoSignatureEndsTheLogIn)
{
    AcceptedKey accepted("ssh-ed25519");
    try {
        accepted.auth.SupplySignature(std::nullopt);
        ADD_FAILURE() << "went on without a signature";
    } catch (const CSshError& error) {
        EXPECT_EQ(error.Code(), SshErrorCode::CannotLoadKeys);
    }
    EXPECT_EQ(accepted.link.sent.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CSsh2UserAuthAlgorithmTest,
    ::testing::Values(
        AlgorithmCase{"RsaWithoutAList", "ssh-rsa", std::nullopt, "ssh-rsa"},
        AlgorithmCase{"RsaListedSha256", "ssh-rsa", std::vector<std::string>{"ssh-ed25519", "rsa-sha2-256"},
                      "rsa-sha2-256"},
        AlgorithmCase{"RsaBothListed", "ssh-rsa", std::vector<std::string>{"rsa-sha2-256", "rsa-sha2-512"},
                      "rsa-sha2-512"},
        AlgorithmCase{"RsaListedWithoutSha2", "ssh-rsa", std::vector<std::string>{"ssh-rsa", "ssh-dss"}, "ssh-rsa"},
        AlgorithmCase{"DssKeepsItsType", "ssh-dss", std::vector<std::string>{"rsa-sha2-512"}, "ssh-dss"}),
    [](const auto& info) { return info.param.name; });

} // namespace
