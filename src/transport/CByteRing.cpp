#include "transport/CByteRing.h"

#include <algorithm>
#include <cstring>

void CByteRing::Resize(size_t capacity)
{
    std::lock_guard lock(m_mutex);
    m_storage.assign(capacity, 0);
    ClearLocked();
}

void CByteRing::ClearLocked()
{
    m_free = m_storage.size();
    m_read = 0;
    m_write = 0;
}

void CByteRing::Clear()
{
    std::lock_guard lock(m_mutex);
    ClearLocked();
}

bool CByteRing::Put(const uint8_t* bytes, size_t n)
{
    std::lock_guard lock(m_mutex);
    if (n > m_free)
        return false;
    if (n == 0)
        return true;
    const size_t capacity = m_storage.size();
    const size_t first = std::min(n, capacity - m_write);
    std::memcpy(m_storage.data() + m_write, bytes, first);
    std::memcpy(m_storage.data(), bytes + first, n - first);
    m_write = (m_write + n) % capacity;
    m_free -= n;
    return true;
}

size_t CByteRing::Take(uint8_t* buffer, size_t max)
{
    std::lock_guard lock(m_mutex);
    const size_t capacity = m_storage.size();
    const size_t n = std::min(capacity - m_free, max);
    if (n == 0)
        return 0;
    const size_t first = std::min(n, capacity - m_read);
    std::memcpy(buffer, m_storage.data() + m_read, first);
    std::memcpy(buffer + first, m_storage.data(), n - first);
    m_read = (m_read + n) % capacity;
    m_free += n;
    return n;
}

size_t CByteRing::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_storage.size() - m_free;
}

size_t CByteRing::Capacity() const
{
    std::lock_guard lock(m_mutex);
    return m_storage.size();
}
