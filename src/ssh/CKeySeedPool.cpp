#include "ssh/CKeySeedPool.h"

void CKeySeedPool::Add(uint16_t second, uint16_t millisecond)
{
    m_slots[m_index] = static_cast<uint16_t>(m_slots[m_index] + second);
    m_slots[m_index + 1] = static_cast<uint16_t>(m_slots[m_index + 1] + millisecond);
    m_index = (m_index + 2) % kSlots;
}

void CKeySeedPool::Stir(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch());
    const auto millisecond = sinceEpoch % seconds(1);
    const auto second = duration_cast<seconds>(sinceEpoch) % minutes(1);
    Add(static_cast<uint16_t>(second.count()), static_cast<uint16_t>(millisecond.count()));
}

CKeySeedPool::Seed CKeySeedPool::Bytes() const
{
    Seed seed{};
    for (size_t i = 0; i < kSlots; ++i) {
        seed[2 * i] = static_cast<uint8_t>(m_slots[i]);
        seed[2 * i + 1] = static_cast<uint8_t>(m_slots[i] >> 8);
    }
    return seed;
}
