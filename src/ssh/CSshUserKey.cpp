#include "ssh/CSshUserKey.h"

#include "ssh/CSshDssSignature.h"
#include "ssh/SshUserKey.h"

#include <cryptopp/asn.h>
#include <cryptopp/eccrypto.h>
#include <cryptopp/oids.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>
#include <cryptopp/xed25519.h>

#include <algorithm>
#include <array>

namespace {

using CryptoPP::Integer;
using Bytes = std::span<const uint8_t>;

constexpr size_t kEd25519PublicSize = CryptoPP::ed25519PrivateKey::PUBLIC_KEYLENGTH;
constexpr size_t kEd25519SecretSize = CryptoPP::ed25519PrivateKey::SECRET_KEYLENGTH;
// RSA moduli outside these bounds are refused before any arithmetic.
constexpr unsigned kMinRsaBits = 1024;
constexpr unsigned kMaxRsaBits = 16384;
constexpr unsigned kNewRsaBits = 3072;
constexpr long kNewRsaExponent = 65537;

CByteBlock Block(Bytes bytes)
{
    return CByteBlock(bytes);
}

std::optional<Integer> ReadPositive(CSshWireReader& reader)
{
    std::optional<Integer> value = reader.ReadMpint();
    if (!value || !value->IsPositive())
        return std::nullopt;
    return value;
}

template <size_t N>
std::optional<std::array<Integer, N>> ReadPositives(CSshWireReader& reader)
{
    std::array<Integer, N> values;
    for (Integer& value : values) {
        std::optional<Integer> read = ReadPositive(reader);
        if (!read)
            return std::nullopt;
        value = std::move(*read);
    }
    return values;
}

// The public and private blob of a key as its reader builds them.
struct KeyBlobs {
    CSshWireWriter publicBlob;
    CSshWireWriter privateBlob;
};

// --- ssh-ed25519

std::optional<CByteBlock> Ed25519PublicOf(Bytes secretSeed)
{
    const CryptoPP::ed25519Signer signer(secretSeed.data());
    const auto& key = static_cast<const CryptoPP::ed25519PrivateKey&>(signer.GetPrivateKey());
    return CByteBlock(Bytes(key.GetPublicKeyBytePtr(), kEd25519PublicSize));
}

bool ReadEd25519(CSshWireReader& reader, KeyBlobs& blobs)
{
    const std::optional<CByteBlock> publicKey = reader.ReadString();
    const std::optional<CByteBlock> secret = reader.ReadString();
    if (!publicKey || !secret || publicKey->Length() != kEd25519PublicSize ||
        secret->Length() != kEd25519SecretSize + kEd25519PublicSize)
        return false;
    const Bytes seed = secret->Bytes().first(kEd25519SecretSize);
    if (!std::ranges::equal(secret->Bytes().subspan(kEd25519SecretSize), publicKey->Bytes()) ||
        Ed25519PublicOf(seed) != publicKey)
        return false;
    blobs.publicBlob.AppendString(*publicKey);
    blobs.privateBlob.AppendString(*publicKey);
    blobs.privateBlob.AppendString(*secret);
    return true;
}

std::optional<CByteBlock> SignEd25519(CSshWireReader& fields, Bytes data)
{
    const std::optional<CByteBlock> publicKey = fields.ReadString();
    const std::optional<CByteBlock> secret = fields.ReadString();
    if (!publicKey || !secret)
        return std::nullopt;
    CryptoPP::AutoSeededRandomPool random;
    const CryptoPP::ed25519Signer signer(publicKey->Data(), secret->Data());
    CryptoPP::SecByteBlock signature(signer.MaxSignatureLength());
    const size_t length = signer.SignMessage(random, data.data(), data.size(), signature);
    return Block(Bytes(signature.data(), length));
}

void GenerateEd25519(CryptoPP::RandomNumberGenerator& random, CSshWireWriter& fields)
{
    CryptoPP::SecByteBlock secret(kEd25519SecretSize + kEd25519PublicSize);
    random.GenerateBlock(secret, kEd25519SecretSize);
    const CByteBlock publicKey = *Ed25519PublicOf(Bytes(secret.data(), kEd25519SecretSize));
    std::ranges::copy(publicKey.Bytes(), secret.begin() + kEd25519SecretSize);
    fields.AppendString(publicKey);
    fields.AppendString(Bytes(secret.data(), secret.size()));
}

// --- ssh-rsa

// n, e, d, q^-1 mod p, p, q in the private blob's order. The numbers must make a key that
// signs: a private exponent that does not invert the public one (a damaged file) is refused
// here rather than failing at the first signature.
std::optional<CryptoPP::InvertibleRSAFunction> ReadRsaFields(CSshWireReader& reader)
{
    const std::optional<std::array<Integer, 6>> v = ReadPositives<6>(reader);
    if (!v)
        return std::nullopt;
    const auto& [n, e, d, iqmp, p, q] = *v;
    const unsigned bits = n.BitCount();
    if (bits < kMinRsaBits || bits > kMaxRsaBits || p * q != n || iqmp != q.InverseMod(p))
        return std::nullopt;
    CryptoPP::InvertibleRSAFunction key;
    key.Initialize(n, e, d, p, q, d % (p - 1), d % (q - 1), iqmp);
    if (!key.Validate(CryptoPP::NullRNG(), 1))
        return std::nullopt;
    return key;
}

void AppendRsaFields(CSshWireWriter& fields, const CryptoPP::InvertibleRSAFunction& key)
{
    for (const Integer& value : {key.GetModulus(), key.GetPublicExponent(), key.GetPrivateExponent(),
                                 key.GetMultiplicativeInverseOfPrime2ModPrime1(), key.GetPrime1(), key.GetPrime2()})
        fields.AppendMpint(value);
}

bool ReadRsa(CSshWireReader& reader, KeyBlobs& blobs)
{
    const std::optional<CryptoPP::InvertibleRSAFunction> key = ReadRsaFields(reader);
    if (!key)
        return false;
    blobs.publicBlob.AppendMpint(key->GetPublicExponent());
    blobs.publicBlob.AppendMpint(key->GetModulus());
    AppendRsaFields(blobs.privateBlob, *key);
    return true;
}

template <typename Hash>
std::optional<CByteBlock> SignRsa(CSshWireReader& fields, Bytes data)
{
    const std::optional<CryptoPP::InvertibleRSAFunction> key = ReadRsaFields(fields);
    if (!key)
        return std::nullopt;
    CryptoPP::AutoSeededRandomPool random;
    const typename CryptoPP::RSASS<CryptoPP::PKCS1v15, Hash>::Signer signer(*key);
    std::vector<uint8_t> signature(signer.MaxSignatureLength());
    signature.resize(signer.SignMessage(random, data.data(), data.size(), signature.data()));
    return Block(signature);
}

void GenerateRsa(CryptoPP::RandomNumberGenerator& random, CSshWireWriter& fields)
{
    CryptoPP::InvertibleRSAFunction key;
    key.Initialize(random, kNewRsaBits, kNewRsaExponent);
    AppendRsaFields(fields, key);
}

// --- ecdsa-sha2-nistp256/384/521

template <typename Hash>
using EcdsaPrivateKey = typename CryptoPP::ECDSA<CryptoPP::ECP, Hash>::PrivateKey;

// Q = d * G, uncompressed: 04 || x || y.
template <typename Hash>
std::vector<uint8_t> EncodedPublicPoint(const EcdsaPrivateKey<Hash>& key)
{
    typename CryptoPP::ECDSA<CryptoPP::ECP, Hash>::PublicKey publicKey;
    key.MakePublicKey(publicKey);
    const auto& group = key.GetGroupParameters();
    std::vector<uint8_t> encoded(group.GetEncodedElementSize(true));
    group.EncodeElement(true, publicKey.GetPublicElement(), encoded.data());
    return encoded;
}

template <typename Hash>
std::optional<EcdsaPrivateKey<Hash>> ReadEcdsaFields(CSshWireReader& reader, std::string_view curve,
                                                    const CryptoPP::OID& oid)
{
    const std::optional<CByteBlock> curveName = reader.ReadString();
    const std::optional<CByteBlock> point = reader.ReadString();
    const std::optional<Integer> d = ReadPositive(reader);
    if (!curveName || *curveName != CByteBlock(curve) || !point || !d)
        return std::nullopt;
    EcdsaPrivateKey<Hash> key;
    key.Initialize(oid, *d);
    if (*d >= key.GetGroupParameters().GetSubgroupOrder())
        return std::nullopt;
    if (!std::ranges::equal(EncodedPublicPoint<Hash>(key), point->Bytes()))
        return std::nullopt;
    return key;
}

template <typename Hash>
void AppendEcdsaPublic(CSshWireWriter& blob, std::string_view curve, const EcdsaPrivateKey<Hash>& key)
{
    blob.AppendString(curve);
    blob.AppendString(Bytes(EncodedPublicPoint<Hash>(key)));
}

template <typename Hash>
void AppendEcdsaPrivate(CSshWireWriter& blob, std::string_view curve, const EcdsaPrivateKey<Hash>& key)
{
    AppendEcdsaPublic<Hash>(blob, curve, key);
    blob.AppendMpint(key.GetPrivateExponent());
}

// The curve of an ECDSA key type: its name in the blobs, its OID and its hash.
template <typename Hash, const char* Curve, CryptoPP::OID (*Oid)()>
struct EcdsaCurve {
    static bool Read(CSshWireReader& reader, KeyBlobs& blobs)
    {
        const std::optional<EcdsaPrivateKey<Hash>> key = ReadEcdsaFields<Hash>(reader, Curve, Oid());
        if (!key)
            return false;
        AppendEcdsaPublic<Hash>(blobs.publicBlob, Curve, *key);
        AppendEcdsaPrivate<Hash>(blobs.privateBlob, Curve, *key);
        return true;
    }

    // mpint r, mpint s: the signer gives r || s, each as long as the curve's order.
    static std::optional<CByteBlock> Sign(CSshWireReader& fields, Bytes data)
    {
        const std::optional<EcdsaPrivateKey<Hash>> key = ReadEcdsaFields<Hash>(fields, Curve, Oid());
        if (!key)
            return std::nullopt;
        CryptoPP::AutoSeededRandomPool random;
        const typename CryptoPP::ECDSA<CryptoPP::ECP, Hash>::Signer signer(*key);
        std::vector<uint8_t> rs(signer.MaxSignatureLength());
        rs.resize(signer.SignMessage(random, data.data(), data.size(), rs.data()));
        const Bytes both(rs);
        CSshWireWriter signature;
        signature.AppendMpintMagnitude(both.first(rs.size() / 2));
        signature.AppendMpintMagnitude(both.subspan(rs.size() / 2));
        return Block(signature.Bytes());
    }

    static void Generate(CryptoPP::RandomNumberGenerator& random, CSshWireWriter& fields)
    {
        EcdsaPrivateKey<Hash> key;
        key.Initialize(random, Oid());
        AppendEcdsaPrivate<Hash>(fields, Curve, key);
    }
};

constexpr char kP256[] = "nistp256";
constexpr char kP384[] = "nistp384";
constexpr char kP521[] = "nistp521";
using P256 = EcdsaCurve<CryptoPP::SHA256, kP256, CryptoPP::ASN1::secp256r1>;
using P384 = EcdsaCurve<CryptoPP::SHA384, kP384, CryptoPP::ASN1::secp384r1>;
using P521 = EcdsaCurve<CryptoPP::SHA512, kP521, CryptoPP::ASN1::secp521r1>;

// --- ssh-dss

bool ReadDsa(CSshWireReader& reader, KeyBlobs& blobs)
{
    const std::optional<std::array<Integer, 5>> values = ReadPositives<5>(reader);
    if (!values)
        return false;
    for (size_t i = 0; i < values->size(); ++i) {
        if (i + 1 < values->size())
            blobs.publicBlob.AppendMpint((*values)[i]);
        blobs.privateBlob.AppendMpint((*values)[i]);
    }
    return true;
}

std::optional<CByteBlock> SignDsa(const CByteBlock& privateBlob, Bytes data)
{
    CryptoPP::AutoSeededRandomPool random;
    const std::optional<std::vector<uint8_t>> blob = CSshDssSignature::Sign(privateBlob.Bytes(), data, random);
    if (!blob)
        return std::nullopt;
    return Block(*blob);
}

void GenerateDsa(CryptoPP::RandomNumberGenerator& random, CSshWireWriter& fields)
{
    std::array<uint8_t, 32> seed;
    random.GenerateBlock(seed.data(), seed.size());
    const SshKeyPair pair = GenerateKeyPair(SshProtocol::V2, seed);
    CSshWireReader reader(pair.privateBlob.Bytes());
    reader.ReadString();
    fields.AppendRaw(pair.privateBlob.Bytes().subspan(reader.Position()));
}

// --- The tables

struct KeyFormat {
    SshKeyType type;
    std::string_view name;
    std::string_view option;   // as the command line names it; empty when it has no name there
    bool (*read)(CSshWireReader& fields, KeyBlobs& blobs);
    void (*generate)(CryptoPP::RandomNumberGenerator& random, CSshWireWriter& fields);
};

constexpr KeyFormat kKeyFormats[] = {
    {SshKeyType::Ed25519, "ssh-ed25519", "ed25519", ReadEd25519, GenerateEd25519},
    {SshKeyType::Rsa, "ssh-rsa", "rsa", ReadRsa, GenerateRsa},
    {SshKeyType::EcdsaP256, "ecdsa-sha2-nistp256", "ecdsa", P256::Read, P256::Generate},
    {SshKeyType::EcdsaP384, "ecdsa-sha2-nistp384", "", P384::Read, P384::Generate},
    {SshKeyType::EcdsaP521, "ecdsa-sha2-nistp521", "", P521::Read, P521::Generate},
    {SshKeyType::Dsa, "ssh-dss", "dsa", ReadDsa, GenerateDsa},
};

const KeyFormat& FormatOf(SshKeyType type)
{
    return *std::ranges::find(kKeyFormats, type, &KeyFormat::type);
}

// Signs with the fields of the private blob behind the key type name.
using SignFunction = std::optional<CByteBlock> (*)(CSshWireReader& fields, Bytes data);

struct SignatureAlgorithm {
    SshKeyType type;
    std::string_view name;
    SignFunction sign;   // none for DSA, which signs through CSshDssSignature
};

// In the order of preference of each key type.
constexpr SignatureAlgorithm kSignatureAlgorithms[] = {
    {SshKeyType::Ed25519, "ssh-ed25519", SignEd25519},
    {SshKeyType::Rsa, "rsa-sha2-512", SignRsa<CryptoPP::SHA512>},
    {SshKeyType::Rsa, "rsa-sha2-256", SignRsa<CryptoPP::SHA256>},
    {SshKeyType::Rsa, "ssh-rsa", SignRsa<CryptoPP::SHA1>},
    {SshKeyType::EcdsaP256, "ecdsa-sha2-nistp256", P256::Sign},
    {SshKeyType::EcdsaP384, "ecdsa-sha2-nistp384", P384::Sign},
    {SshKeyType::EcdsaP521, "ecdsa-sha2-nistp521", P521::Sign},
    {SshKeyType::Dsa, "ssh-dss", nullptr},
};

} // namespace

CSshUserKey::CSshUserKey(SshKeyType type, CByteBlock publicBlob, CByteBlock privateBlob)
    : m_type(type), m_public(std::move(publicBlob)), m_private(std::move(privateBlob))
{
}

std::optional<CSshUserKey> CSshUserKey::Read(CSshWireReader& reader)
{
    CSshWireReader attempt = reader;
    const std::optional<CByteBlock> name = attempt.ReadString();
    if (!name)
        return std::nullopt;
    const auto* format = std::ranges::find_if(kKeyFormats, [&](const KeyFormat& f) { return *name == CByteBlock(f.name); });
    if (format == std::end(kKeyFormats))
        return std::nullopt;
    KeyBlobs blobs;
    blobs.publicBlob.AppendString(format->name);
    blobs.privateBlob.AppendString(format->name);
    try {
        if (!format->read(attempt, blobs))
            return std::nullopt;
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;   // numbers the arithmetic refuses
    }
    reader = attempt;
    return CSshUserKey(format->type, Block(blobs.publicBlob.Bytes()), Block(blobs.privateBlob.Bytes()));
}

std::optional<CSshUserKey> CSshUserKey::FromPrivateBlob(std::span<const uint8_t> privateBlob)
{
    CSshWireReader reader(privateBlob);
    return Read(reader);
}

std::optional<CSshUserKey> CSshUserKey::FromRsa(const CryptoPP::InvertibleRSAFunction& key)
{
    CSshWireWriter privateBlob;
    privateBlob.AppendString(FormatOf(SshKeyType::Rsa).name);
    AppendRsaFields(privateBlob, key);
    return FromPrivateBlob(privateBlob.Bytes());
}

CSshUserKey CSshUserKey::Generate(SshKeyType type, std::span<const uint8_t> seed)
{
    CryptoPP::AutoSeededRandomPool random;
    if (!seed.empty())
        random.IncorporateEntropy(seed.data(), seed.size());
    const KeyFormat& format = FormatOf(type);
    CSshWireWriter privateBlob;
    privateBlob.AppendString(format.name);
    format.generate(random, privateBlob);
    return FromPrivateBlob(privateBlob.Bytes()).value();
}

std::optional<SshKeyType> CSshUserKey::TypeFromOption(std::string_view option)
{
    const auto* format = std::ranges::find(kKeyFormats, option, &KeyFormat::option);
    if (option.empty() || format == std::end(kKeyFormats))
        return std::nullopt;
    return format->type;
}

std::string CSshUserKey::KeyType() const
{
    return std::string(FormatOf(m_type).name);
}

std::vector<std::string> CSshUserKey::SignatureAlgorithmsOf(std::string_view keyType)
{
    const auto* format = std::ranges::find(kKeyFormats, keyType, &KeyFormat::name);
    std::vector<std::string> names;
    for (const SignatureAlgorithm& algorithm : kSignatureAlgorithms)
        if (format != std::end(kKeyFormats) && algorithm.type == format->type)
            names.emplace_back(algorithm.name);
    return names;
}

std::vector<std::string> CSshUserKey::SignatureAlgorithms() const
{
    return SignatureAlgorithmsOf(FormatOf(m_type).name);
}

std::optional<CByteBlock> CSshUserKey::Sign(std::span<const uint8_t> data, std::string_view algorithm) const
{
    const auto* found = std::ranges::find_if(kSignatureAlgorithms, [&](const SignatureAlgorithm& a) {
        return a.type == m_type && a.name == algorithm;
    });
    if (found == std::end(kSignatureAlgorithms))
        return std::nullopt;
    if (!found->sign)
        return SignDsa(m_private, data);
    CSshWireReader fields(m_private.Bytes());
    fields.ReadString();
    try {
        const std::optional<CByteBlock> signature = found->sign(fields, data);
        if (!signature)
            return std::nullopt;
        CSshWireWriter blob;
        blob.AppendString(algorithm);
        blob.AppendString(*signature);
        return Block(blob.Bytes());
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;
    }
}
