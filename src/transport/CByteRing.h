#pragma once
// A circular byte buffer of fixed capacity, safe for any number of threads: every operation
// holds the ring's mutex. A put that does not fit stores nothing.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class CByteRing {
public:
    explicit CByteRing(size_t capacity = 0) { Resize(capacity); }

    // New storage of `capacity` bytes; the old contents are discarded.
    void Resize(size_t capacity);
    // Stores all `n` bytes, or nothing (false) when fewer than `n` are free.
    bool Put(const uint8_t* bytes, size_t n);
    // Moves up to `max` of the oldest bytes into `buffer`; returns how many.
    size_t Take(uint8_t* buffer, size_t max);
    void Clear();
    size_t Count() const;
    size_t Capacity() const;

private:
    void ClearLocked();

    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_storage;
    size_t m_free = 0;
    size_t m_read = 0;    // next byte to take
    size_t m_write = 0;   // where the next put begins
};
