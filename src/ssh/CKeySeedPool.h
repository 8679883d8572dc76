#pragma once
// The seed pool of the key-creation dialog: 32 16-bit slots and an index. Each change to one
// of the dialog's fields adds the current second to the slot at the index and the current
// millisecond to the next one (16-bit additions) and moves the index on by 2, from 32 back
// to 0. Its 64 bytes (slots in order, little-endian) go with the request to create a key
// pair, which mixes them into the system's random generator.
//
// Threads: none of its own; one owner at a time.

#include <array>
#include <chrono>
#include <cstdint>

class CKeySeedPool {
public:
    static constexpr size_t kSlots = 32;
    using Seed = std::array<uint8_t, 2 * kSlots>;

    void Add(uint16_t second, uint16_t millisecond);
    // Adds the second and millisecond of `now` (UTC).
    void Stir(std::chrono::system_clock::time_point now);

    Seed Bytes() const;

private:
    std::array<uint16_t, kSlots> m_slots{};
    size_t m_index = 0;
};
