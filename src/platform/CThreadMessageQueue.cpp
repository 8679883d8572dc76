#include "platform/CThreadMessageQueue.h"

#include <atomic>
#include <unordered_map>

namespace {

// Every live queue by identifier. The registry's mutex is held while a message is pushed,
// so that a queue cannot be destroyed under a poster.
struct Registry {
    std::mutex mutex;
    std::unordered_map<uint32_t, CThreadMessageQueue*> queues;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

std::atomic<uint32_t> g_nextId{1};

} // namespace

CThreadMessageQueue::CThreadMessageQueue() : m_id(g_nextId++)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.queues.emplace(m_id, this);
}

CThreadMessageQueue::~CThreadMessageQueue()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.queues.erase(m_id);
}

bool CThreadMessageQueue::Post(uint32_t threadId, const ThreadMessage& message)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.queues.find(threadId);
    if (found == registry.queues.end())
        return false;
    found->second->Push(message);
    return true;
}

void CThreadMessageQueue::Push(const ThreadMessage& message)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(message);
    m_pending.Set();
}

bool CThreadMessageQueue::Peek(ThreadMessage& message)
{
    std::lock_guard lock(m_mutex);
    if (m_messages.empty())
        return false;
    message = m_messages.front();
    m_messages.pop_front();
    if (m_messages.empty())
        m_pending.Reset();
    return true;
}

bool CThreadMessageQueue::Get(ThreadMessage& message, std::chrono::milliseconds timeout)
{
    const CDeadline deadline(timeout);
    while (!Peek(message)) {
        if (!m_pending.Wait(deadline.Left()))
            return false;
    }
    return true;
}
