#include "ssh/CSshDhGroupKex.h"

#include "ssh/CSshError.h"
#include "ssh/SshMessages.h"
#include "ssh/SshWire.h"

#include <cryptopp/nbtheory.h>

#include <string>

const char* const CSshDhGroupKex::kOakleyGroup2 =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

namespace {

std::vector<uint8_t> ToVector(std::span<const uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace

CSshDhGroupKex::CSshDhGroupKex(const char* primeHex, unsigned generator, HashMaker newHash)
    : m_p((std::string(primeHex) + "h").c_str()), m_g(generator), m_newHash(newHash)
{
}

CSshKexStep CSshDhGroupKex::Start(CryptoPP::RandomNumberGenerator& random)
{
    m_x = CryptoPP::Integer(random, kExponentBits);
    m_x.SetBit(kExponentBits - 1);
    m_e = a_exp_b_mod_c(m_g, m_x, m_p);
    CSshWireWriter init;
    init.AppendByte(SSH_MSG_KEXDH_INIT);
    init.AppendMpint(m_e);
    CSshKexStep step;
    step.send.push_back(ToVector(init.Bytes()));
    return step;
}

CSshKexStep CSshDhGroupKex::Receive(std::span<const uint8_t> payload, const CSshKexHashInputs& inputs)
{
    CSshWireReader reply(payload);
    const std::optional<uint8_t> number = reply.ReadByte();
    if (number != SSH_MSG_KEXDH_REPLY)
        throw CSshError(SshErrorCode::UnexpectedResponse);
    std::optional<CByteBlock> hostKey = reply.ReadString();
    const std::optional<CryptoPP::Integer> f = reply.ReadMpint();
    std::optional<CByteBlock> signature = reply.ReadString();
    if (!hostKey || !f || !signature)
        throw CSshError(SshErrorCode::UnexpectedResponse);
    // A public value outside 1 < f < p - 1 would force K into a small subgroup.
    if (*f <= CryptoPP::Integer::One() || *f >= m_p - 1)
        throw CSshError(SshErrorCode::KeyExchangeFailed);
    const CryptoPP::Integer k = a_exp_b_mod_c(*f, m_x, m_p);
    m_x = CryptoPP::Integer::Zero();

    CSshWireWriter secret;
    secret.AppendMpint(k);
    CSshWireWriter hashed;
    hashed.AppendString(inputs.clientVersion);
    hashed.AppendString(inputs.serverVersion);
    hashed.AppendString(inputs.clientKexInit);
    hashed.AppendString(inputs.serverKexInit);
    hashed.AppendString(*hostKey);
    hashed.AppendMpint(m_e);
    hashed.AppendMpint(*f);
    hashed.AppendRaw(secret.Bytes());
    const std::unique_ptr<CryptoPP::HashTransformation> hash = NewHash();
    CByteBlock h(std::vector<uint8_t>(hash->DigestSize()));
    hash->CalculateDigest(h.Data(), hashed.Bytes().data(), hashed.Bytes().size());

    CSshKexStep step;
    step.outcome = CSshKexOutcome{CByteBlock(secret.Bytes()), std::move(h), std::move(*hostKey), std::move(*signature)};
    return step;
}
