#include "ssh/CSshDssSignature.h"

#include "ssh/SshWire.h"

#include <cryptopp/dsa.h>

#include <array>
#include <string_view>

namespace {

constexpr std::string_view kName = "ssh-dss";

bool ReadName(CSshWireReader& reader)
{
    const std::optional<CByteBlock> name = reader.ReadString();
    return name && *name == CByteBlock(kName);
}

// The numbers of an "ssh-dss" key blob: p, q, g, y and, in a private blob, x. Each must be
// positive, and p no larger than the limit.
template <size_t Count>
std::optional<std::array<CryptoPP::Integer, Count>> ReadKeyNumbers(std::span<const uint8_t> blob)
{
    CSshWireReader reader(blob);
    if (!ReadName(reader))
        return std::nullopt;
    std::array<CryptoPP::Integer, Count> values;
    for (CryptoPP::Integer& value : values) {
        const std::optional<CryptoPP::Integer> read = reader.ReadMpint();
        if (!read || read->NotPositive())
            return std::nullopt;
        value = *read;
    }
    if (values[0].BitCount() > CSshDssSignature::kMaxPrimeBits)
        return std::nullopt;
    return values;
}

std::optional<CryptoPP::DSA::PublicKey> ReadKey(std::span<const uint8_t> keyBlob)
{
    const auto values = ReadKeyNumbers<4>(keyBlob);   // p, q, g, y
    if (!values)
        return std::nullopt;
    CryptoPP::DSA::PublicKey key;
    key.Initialize((*values)[0], (*values)[1], (*values)[2], (*values)[3]);
    return key;
}

std::optional<CByteBlock> ReadSignature(std::span<const uint8_t> signatureBlob)
{
    if (CSshDssSignature::IsBare(signatureBlob))
        return CByteBlock(signatureBlob);
    CSshWireReader reader(signatureBlob);
    if (!ReadName(reader))
        return std::nullopt;
    std::optional<CByteBlock> signature = reader.ReadString();
    if (!signature || signature->Length() != CSshDssSignature::kSignatureSize)
        return std::nullopt;
    return signature;
}

} // namespace

bool CSshDssSignature::Verify(std::span<const uint8_t> keyBlob, std::span<const uint8_t> signatureBlob,
                              std::span<const uint8_t> message)
{
    const std::optional<CryptoPP::DSA::PublicKey> key = ReadKey(keyBlob);
    const std::optional<CByteBlock> signature = ReadSignature(signatureBlob);
    if (!key || !signature)
        return false;
    try {
        const CryptoPP::DSA::Verifier verifier(*key);
        return verifier.SignatureLength() == kSignatureSize &&
               verifier.VerifyMessage(message.data(), message.size(), signature->Data(), signature->Length());
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

std::optional<std::vector<uint8_t>> CSshDssSignature::Sign(std::span<const uint8_t> privateBlob,
                                                           std::span<const uint8_t> message,
                                                           CryptoPP::RandomNumberGenerator& random)
{
    const auto values = ReadKeyNumbers<5>(privateBlob);   // p, q, g, y, x
    if (!values)
        return std::nullopt;
    CryptoPP::DSA::PrivateKey key;
    key.Initialize((*values)[0], (*values)[1], (*values)[2], (*values)[4]);
    std::array<uint8_t, kSignatureSize> signature{};
    try {
        const CryptoPP::DSA::Signer signer(key);
        if (signer.SignatureLength() != kSignatureSize)
            return std::nullopt;
        signer.SignMessage(random, message.data(), message.size(), signature.data());
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;
    }
    CSshWireWriter blob;
    blob.AppendString(kName);
    blob.AppendString(signature);
    return std::vector<uint8_t>(blob.Bytes().begin(), blob.Bytes().end());
}
