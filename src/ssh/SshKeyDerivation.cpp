#include "ssh/SshKeyDerivation.h"

#include <vector>

CByteBlock DeriveSshKey(CryptoPP::HashTransformation& hash, const CByteBlock& sharedSecret,
                        const CByteBlock& exchangeHash, SshKeyLetter letter, const CByteBlock& sessionId,
                        uint32_t length)
{
    const uint32_t digestSize = hash.DigestSize();
    // Whole digests, cut to `length` at the end.
    CByteBlock value(std::vector<uint8_t>((length + digestSize - 1) / digestSize * digestSize));
    const auto x = static_cast<uint8_t>(letter);
    for (uint32_t made = 0; made < length; made += digestSize) {
        hash.Update(sharedSecret.Data(), sharedSecret.Length());
        hash.Update(exchangeHash.Data(), exchangeHash.Length());
        if (made == 0) {
            hash.Update(&x, 1);
            hash.Update(sessionId.Data(), sessionId.Length());
        } else {
            hash.Update(value.Data(), made);
        }
        hash.Final(value.Data() + made);
    }
    value.Truncate(length);
    return value;
}
