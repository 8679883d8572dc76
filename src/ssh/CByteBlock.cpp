#include "ssh/CByteBlock.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

CByteBlock::CByteBlock(std::string_view text)
{
    Assign({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void CByteBlock::Assign(std::span<const uint8_t> bytes)
{
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("CByteBlock: more than 4 GiB");
    // Copied before the old bytes go, so that a block may be assigned a part of itself.
    CryptoPP::SecByteBlock copy(bytes.data(), bytes.size());
    m_bytes.swap(copy);
    m_length = static_cast<uint32_t>(bytes.size());
}

void CByteBlock::Truncate(uint32_t length)
{
    if (length >= m_length)
        return;
    CryptoPP::SecureWipeBuffer(m_bytes.data() + length, m_length - length);
    m_length = length;
}

bool CByteBlock::operator==(const CByteBlock& other) const
{
    return std::ranges::equal(Bytes(), other.Bytes());
}
