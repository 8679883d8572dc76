#pragma once
// The packets before the first NEWKEYS: neither encrypted nor authenticated, padded to
// 8 bytes.
//
// Threads: as ISshPacketCipher.

#include "ssh/ISshPacketCipher.h"

class CSshPlainPacketCipher : public ISshPacketCipher {
public:
    static constexpr uint32_t kBlockSize = 8;

    uint32_t BlockSize() const override { return kBlockSize; }
    uint32_t LeadSize() const override { return kBlockSize; }
    uint32_t TrailerSize() const override { return 0; }
    uint32_t OpenLead(uint32_t sequence, std::span<uint8_t> lead) override;
    bool Open(uint32_t, std::span<uint8_t>, std::span<const uint8_t>) override { return true; }
    void Seal(uint32_t, std::span<uint8_t>, std::span<uint8_t>) override {}
};
