#include "ssh/SshStoredPassword.h"

#include <cryptopp/des.h>
#include <cryptopp/modes.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

constexpr size_t kBlock = CryptoPP::DES_EDE3::BLOCKSIZE;
constexpr size_t kCounterSize = 4;
constexpr size_t kMinSize = 16;
// The key is the first 24 bytes of this phrase.
constexpr std::string_view kKeyPhrase = "Oyarjgx Kqmqboysu Azutbi Vgntfcxb 8.2";
static_assert(kKeyPhrase.size() >= CryptoPP::DES_EDE3::KEYLENGTH);
// A letter pair "XY" reads as (X * 16 + Y - 81) mod 256: 'A' 'A' is 0.
constexpr int kPairOffset = 81;

std::atomic<uint32_t> g_counter{1};

template <typename Cipher> void Transform(std::vector<uint8_t>& bytes)
{
    const uint8_t iv[kBlock] = {};
    Cipher cipher(reinterpret_cast<const CryptoPP::byte*>(kKeyPhrase.data()), CryptoPP::DES_EDE3::KEYLENGTH, iv);
    cipher.ProcessData(bytes.data(), bytes.data(), bytes.size());
}

} // namespace

std::string EncodeStoredPassword(std::string_view password, uint32_t counter)
{
    if (password.empty())
        return {};
    const size_t size = std::max(kMinSize, (password.size() + kCounterSize + 1) / kBlock * kBlock + kBlock);
    std::vector<uint8_t> block(size, 0);
    for (size_t i = 0; i < kCounterSize; ++i)
        block[i] = static_cast<uint8_t>(counter >> (8 * i));
    std::ranges::copy(password, block.begin() + kCounterSize);
    Transform<CryptoPP::CBC_Mode<CryptoPP::DES_EDE3>::Encryption>(block);
    std::string text;
    for (const uint8_t byte : block) {
        text += static_cast<char>('A' + (byte >> 4));
        text += static_cast<char>('A' + (byte & 0x0F));
    }
    return text;
}

std::string EncodeStoredPassword(std::string_view password)
{
    return EncodeStoredPassword(password, g_counter.fetch_add(1));
}

std::string DecodeStoredPassword(std::string_view text)
{
    if (text.empty() || text.size() % (2 * kBlock) != 0)
        return {};
    std::vector<uint8_t> block(text.size() / 2);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(static_cast<unsigned char>(text[2 * i]) * 16 +
                                        static_cast<unsigned char>(text[2 * i + 1]) - kPairOffset);
    Transform<CryptoPP::CBC_Mode<CryptoPP::DES_EDE3>::Decryption>(block);
    const auto start = block.begin() + kCounterSize;
    return {start, std::find(start, block.end(), uint8_t{0})};
}
