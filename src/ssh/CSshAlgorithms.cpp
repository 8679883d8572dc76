#include "ssh/CSshAlgorithms.h"

#include "ssh/CSshCipherAndMac.h"
#include "ssh/CSshDhGroupKex.h"
#include "ssh/CSshDssSignature.h"

#include <cryptopp/aes.h>
#include <cryptopp/des.h>
#include <cryptopp/hmac.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

namespace {

template <typename Cipher>
std::unique_ptr<CryptoPP::SymmetricCipher> MakeCbc(bool encrypt, const CSshDirectionKeys& keys)
{
    using Mode = CryptoPP::CBC_Mode<Cipher>;
    if (encrypt)
        return std::make_unique<typename Mode::Encryption>(keys.key.Data(), keys.key.Length(), keys.iv.Data());
    return std::make_unique<typename Mode::Decryption>(keys.key.Data(), keys.key.Length(), keys.iv.Data());
}

std::unique_ptr<ISshPacketCipher> MakeCipherAndMac(const SshCipherRow& cipher, const SshMacRow& mac, bool encrypt,
                                                   const CSshDirectionKeys& keys)
{
    return std::make_unique<CSshCipherAndMac>(cipher.makeCipher(encrypt, keys), cipher.blockSize,
                                              mac.makeMac(keys.macKey), mac.macLength);
}

template <typename Hash> std::unique_ptr<CryptoPP::MessageAuthenticationCode> MakeHmac(const CByteBlock& key)
{
    return std::make_unique<CryptoPP::HMAC<Hash>>(key.Data(), key.Length());
}

std::unique_ptr<CryptoPP::HashTransformation> NewSha1()
{
    return std::make_unique<CryptoPP::SHA1>();
}

std::unique_ptr<ISshKexMethod> MakeDhGroup1()
{
    return std::make_unique<CSshDhGroupKex>(CSshDhGroupKex::kOakleyGroup2, 2, &NewSha1);
}

const SshKexRow kKex[] = {
    {"diffie-hellman-group1-sha1", &MakeDhGroup1},
};

const SshHostKeyRow kHostKeys[] = {
    {"ssh-dss", &CSshDssSignature::Verify, &CSshDssSignature::IsBare},
};

const SshCipherRow kCiphers[] = {
    {"3des-cbc", 8, 24, 8, &MakeCbc<CryptoPP::DES_EDE3>, &MakeCipherAndMac},
    {"aes128-cbc", 16, 16, 16, &MakeCbc<CryptoPP::AES>, &MakeCipherAndMac},
    {"aes256-cbc", 16, 32, 16, &MakeCbc<CryptoPP::AES>, &MakeCipherAndMac},
};

const SshMacRow kMacs[] = {
    {"hmac-sha1", 20, 20, 16, &MakeHmac<CryptoPP::SHA1>},
};

const SshCompressionRow kCompressions[] = {
    {"none"},
};

} // namespace

std::span<const SshKexRow> CSshAlgorithms::Kex() { return kKex; }
std::span<const SshHostKeyRow> CSshAlgorithms::HostKeys() { return kHostKeys; }
std::span<const SshCipherRow> CSshAlgorithms::Ciphers() { return kCiphers; }
std::span<const SshMacRow> CSshAlgorithms::Macs() { return kMacs; }
std::span<const SshCompressionRow> CSshAlgorithms::Compressions() { return kCompressions; }
