#include "platform/CWaitedEvent.h"

CWaitedEvent::Waiting::Waiting(CWaitedEvent& event) : m_event(event)
{
    m_event.m_waiters.fetch_add(1);
}

CWaitedEvent::Waiting::~Waiting()
{
    m_event.m_waiters.fetch_sub(1);
}

void CWaitedEvent::Notify()
{
    if (m_waiters.load() > 0)
        m_event.Set();
}
