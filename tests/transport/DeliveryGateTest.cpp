// The delivery gate: never more turns at once than it has, every waiter gets one, and turns
// go in the order they were asked for.

#include "transport/CDeliveryGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST(DeliveryGate, NeverMoreThreadsInsideThanTurns)
{
    for (const size_t turns : {size_t{1}, size_t{3}}) {
        SCOPED_TRACE(turns);
        CDeliveryGate gate(turns);
        std::atomic<int> inside{0};
        std::atomic<int> most{0};
        std::atomic<int> entries{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                CDeliveryGate::Slice slice;
                for (int i = 0; i < 200; ++i) {
                    const CDeliveryGate::Turn turn(gate, slice);
                    const int now = ++inside;
                    int seen = most.load();
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    std::this_thread::yield();
                    --inside;
                    ++entries;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(entries.load(), 8 * 200);
        EXPECT_LE(most.load(), static_cast<int>(turns));
    }
}

TEST(DeliveryGate, WaitersGetTheirTurnsInTheOrderTheyAsked)
{
    CDeliveryGate gate(1);
    CDeliveryGate::Slice first;
    gate.Enter(first);
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            CDeliveryGate::Slice slice;
            const CDeliveryGate::Turn turn(gate, slice);
            std::lock_guard lock(orderMutex);
            order.push_back(t);
        });
        // Each thread waits at the gate before the next one asks.
        while (gate.Waiting() < static_cast<size_t>(t) + 1)
            std::this_thread::yield();
    }
    first.running = false;   // its slice is over: the turn goes to the waiters in order
    gate.Leave(first);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}
