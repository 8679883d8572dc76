// Thread message queues: posting by identifier, order, timed waits, queues that are gone.

#include "HangGuard.h"
#include "platform/CThreadMessageQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

TEST(ThreadMessageQueue, DeliversPostedMessagesInOrder)
{
    CThreadMessageQueue queue;
    EXPECT_TRUE(CThreadMessageQueue::Post(queue.Id(), {1024, 7, -3}));
    EXPECT_TRUE(CThreadMessageQueue::Post(queue.Id(), {1025, 0, 0}));
    ThreadMessage m;
    ASSERT_TRUE(queue.Get(m, milliseconds(0)));
    EXPECT_EQ(m.message, 1024u);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.lParam, -3);
    ASSERT_TRUE(queue.Peek(m));
    EXPECT_EQ(m.message, 1025u);
    EXPECT_FALSE(queue.Peek(m));
    EXPECT_FALSE(queue.Get(m, milliseconds(20)));
}

TEST(ThreadMessageQueue, PostingToAQueueThatIsGoneFails)
{
    auto queue = std::make_unique<CThreadMessageQueue>();
    const uint32_t id = queue->Id();
    queue.reset();
    EXPECT_FALSE(CThreadMessageQueue::Post(id, {1, 0, 0}));
    CThreadMessageQueue next;
    EXPECT_NE(next.Id(), id);
    EXPECT_FALSE(CThreadMessageQueue::Post(0, {1, 0, 0}));
}

TEST(ThreadMessageQueue, HandleIsReadableWhileMessagesWait)
{
    CThreadMessageQueue queue;
    const auto readable = [&queue] {
        pollfd p{queue.Handle(), POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    };
    EXPECT_FALSE(readable());
    CThreadMessageQueue::Post(queue.Id(), {1, 0, 0});
    CThreadMessageQueue::Post(queue.Id(), {2, 0, 0});
    ThreadMessage m;
    queue.Get(m);
    EXPECT_TRUE(readable());
    queue.Get(m);
    EXPECT_FALSE(readable());
}

// Several threads post while the owner waits without a time limit: every message arrives,
// each poster's in its order.
TEST(ThreadMessageQueue, CarriesMessagesBetweenThreads)
{
    HangGuard guard("message queue traffic");
    constexpr int kPosters = 4;
    constexpr int kEach = 2000;
    CThreadMessageQueue queue;
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([id = queue.Id(), p] {
            for (int i = 0; i < kEach; ++i)
                CThreadMessageQueue::Post(id, {static_cast<uint32_t>(p), static_cast<uintptr_t>(i), 0});
        });
    std::vector<uintptr_t> next(kPosters, 0);
    for (int received = 0; received < kPosters * kEach; ++received) {
        ThreadMessage m;
        ASSERT_TRUE(queue.Get(m));
        ASSERT_LT(m.message, static_cast<uint32_t>(kPosters));
        EXPECT_EQ(m.wParam, next[m.message]++);
    }
    for (std::thread& t : posters)
        t.join();
}

} // namespace
