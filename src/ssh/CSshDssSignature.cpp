#include "ssh/CSshDssSignature.h"

#include "ssh/SshWire.h"

#include <cryptopp/dsa.h>

#include <array>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kName = "ssh-dss";

bool ReadName(CSshWireReader& reader)
{
    const std::optional<CByteBlock> name = reader.ReadString();
    return name && *name == CByteBlock(kName);
}

std::optional<CryptoPP::DSA::PublicKey> ReadKey(std::span<const uint8_t> keyBlob)
{
    CSshWireReader reader(keyBlob);
    if (!ReadName(reader))
        return std::nullopt;
    std::array<CryptoPP::Integer, 4> values;   // p, q, g, y
    for (CryptoPP::Integer& value : values) {
        const std::optional<CryptoPP::Integer> read = reader.ReadMpint();
        if (!read || read->NotPositive())
            return std::nullopt;
        value = *read;
    }
    if (values[0].BitCount() > CSshDssSignature::kMaxPrimeBits)
        return std::nullopt;
    CryptoPP::DSA::PublicKey key;
    key.Initialize(values[0], values[1], values[2], values[3]);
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
