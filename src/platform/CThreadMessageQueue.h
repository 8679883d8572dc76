#pragma once
// The message queue of one thread. Its owner creates it before the thread starts and hands
// it to that thread, which is the only one to take messages from it; any thread posts to it
// by its identifier. Posting to an identifier whose queue is gone fails quietly, as posting
// to a thread that has ended does.

#include "platform/CEvent.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

struct ThreadMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

class CThreadMessageQueue {
public:
    CThreadMessageQueue();    // registers under a new identifier, never reused
    ~CThreadMessageQueue();   // unregisters; queued messages are dropped
    CThreadMessageQueue(const CThreadMessageQueue&) = delete;
    CThreadMessageQueue& operator=(const CThreadMessageQueue&) = delete;

    uint32_t Id() const { return m_id; }

    // Appends to the queue registered under `threadId`; false when there is none.
    static bool Post(uint32_t threadId, const ThreadMessage& message);

    // Takes the oldest message, waiting up to `timeout` for one; false when the time ran out.
    bool Get(ThreadMessage& message, std::chrono::milliseconds timeout = kWaitForever);
    // Takes the oldest message if there is one, without waiting.
    bool Peek(ThreadMessage& message);

    // Readable while messages are queued, for poll() together with other descriptors.
    int Handle() const { return m_pending.Handle(); }

private:
    void Push(const ThreadMessage& message);

    const uint32_t m_id;
    std::mutex m_mutex;             // guards m_messages and keeps m_pending in step with it
    std::deque<ThreadMessage> m_messages;
    CEvent m_pending{CEvent::Mode::Manual};   // set while m_messages is not empty
};
