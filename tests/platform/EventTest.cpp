// Events: manual and auto reset, timed waits, waiting for the first of several, the
// descriptor that other waits poll, and the wake-up that is set only for registered waiters.

#include "HangGuard.h"
#include "platform/CEvent.h"
#include "platform/CWaitedEvent.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <thread>

namespace {

using std::chrono::milliseconds;
constexpr milliseconds kNoWait(0);

struct ModeCase {
    CEvent::Mode mode;
    bool stillSetAfterWait;
};

TEST(Event, ManualStaysSetAutoIsTakenByOneWait)
{
    const ModeCase cases[] = {{CEvent::Mode::Manual, true}, {CEvent::Mode::Auto, false}};
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode == CEvent::Mode::Manual ? "manual" : "auto");
        CEvent event(c.mode);
        EXPECT_FALSE(event.IsSet());
        EXPECT_FALSE(event.Wait(kNoWait));
        event.Set();
        event.Set();   // setting twice is still one set
        EXPECT_TRUE(event.IsSet());
        EXPECT_TRUE(event.Wait(kNoWait));
        EXPECT_EQ(event.IsSet(), c.stillSetAfterWait);
        EXPECT_EQ(event.Wait(kNoWait), c.stillSetAfterWait);
        event.Set();
        event.Reset();
        EXPECT_FALSE(event.Wait(kNoWait));
    }
}

TEST(Event, CreatedSet)
{
    CEvent gate(CEvent::Mode::Manual, true);
    EXPECT_TRUE(gate.Wait(kNoWait));
}

TEST(Event, TimedWaitGivesUpWhenNotSet)
{
    CEvent event(CEvent::Mode::Auto);
    EXPECT_FALSE(event.Wait(milliseconds(20)));
}

TEST(Event, SetOnAnotherThreadEndsAWaitWithoutLimit)
{
    HangGuard guard("wait for a set event");
    CEvent event(CEvent::Mode::Auto);
    std::thread setter([&event] { event.Set(); });
    EXPECT_TRUE(event.Wait());
    setter.join();
}

TEST(Event, AutoResetWakesOneWaiterPerSet)
{
    HangGuard guard("auto-reset waiters");
    CEvent event(CEvent::Mode::Auto);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            event.Wait();
            ++woken;
        });
    for (int i = 0; i < 4; ++i) {
        // Each set is taken before the next is made: no set is lost or doubled.
        event.Set();
        while (event.IsSet())
            std::this_thread::yield();
    }
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(woken, 4);
}

TEST(Event, WaitAnyReturnsTheFirstSetAndTakesOnlyIt)
{
    CEvent a(CEvent::Mode::Auto);
    CEvent b(CEvent::Mode::Auto);
    CEvent manual(CEvent::Mode::Manual);
    EXPECT_EQ(CEvent::WaitAny({&a, &b, &manual}, milliseconds(10)), -1);

    b.Set();
    a.Set();
    EXPECT_EQ(CEvent::WaitAny({&a, &b}), 0);
    EXPECT_FALSE(a.IsSet());
    EXPECT_TRUE(b.IsSet());
    EXPECT_EQ(CEvent::WaitAny({&a, &b}), 1);
    EXPECT_FALSE(b.IsSet());

    manual.Set();
    EXPECT_EQ(CEvent::WaitAny({&a, &manual}), 1);
    EXPECT_TRUE(manual.IsSet());
}

// A manual-reset event answers IsSet from memory: after any race of Set and Reset, that
// answer and the descriptor's agree.
TEST(Event, ManualStateAndDescriptorAgreeAfterRacingSetsAndResets)
{
    HangGuard guard("racing sets and resets");
    CEvent event(CEvent::Mode::Manual);
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> ready{0};
        // Both threads start together, so that their calls overlap.
        const auto racer = [&](void (CEvent::*change)()) {
            return std::thread([&, change] {
                ++ready;
                while (ready < 2)
                    std::this_thread::yield();
                for (int i = 0; i < 100; ++i)
                    (event.*change)();
            });
        };
        std::thread setter = racer(&CEvent::Set);
        std::thread resetter = racer(&CEvent::Reset);
        setter.join();
        resetter.join();
        pollfd p{event.Handle(), POLLIN, 0};
        ASSERT_EQ(event.IsSet(), poll(&p, 1, 0) == 1) << "round " << round;
        ASSERT_EQ(event.Wait(kNoWait), event.IsSet()) << "round " << round;
    }
}

// The thread that a set wakes may destroy the event at once (a connection's end is awaited
// so, and then the connection is deleted).
TEST(Event, AWaiterWokenBySetMayDestroyTheEvent)
{
    HangGuard guard("waiters destroying their events");
    for (int round = 0; round < 200; ++round) {
        auto* event = new CEvent(CEvent::Mode::Manual);
        std::thread waiter([event] {
            event->Wait();
            delete event;
        });
        event->Set();
        waiter.join();
    }
}

TEST(Event, HandleIsReadableWhileSet)
{
    CEvent event(CEvent::Mode::Manual);
    const auto readable = [&event] {
        pollfd p{event.Handle(), POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    };
    EXPECT_FALSE(readable());
    event.Set();
    EXPECT_TRUE(readable());
    event.Reset();
    EXPECT_FALSE(readable());
}

TEST(WaitedEvent, NotifySetsTheEventOnlyWhileSomeoneWaits)
{
    CWaitedEvent progress;
    progress.Notify();
    EXPECT_FALSE(progress.Event().Wait(kNoWait));
    {
        const CWaitedEvent::Waiting outer(progress);
        const CWaitedEvent::Waiting inner(progress);   // registrations nest
        progress.Notify();
        EXPECT_TRUE(progress.Event().Wait(kNoWait));
    }
    progress.Notify();
    EXPECT_FALSE(progress.Event().Wait(kNoWait));
}

// A waiter that registers, looks at the condition and then waits is never left waiting for a
// change that another thread made and notified meanwhile: each round waits for one change, and
// the changer makes the next only after the waiter has seen the last.
TEST(WaitedEvent, NoChangeIsMissedBetweenLookAndWait)
{
    HangGuard guard("waiters of a changing condition");
    constexpr int kRounds = 20000;
    CWaitedEvent changed;
    CWaitedEvent seen;
    std::atomic<int> value{0};
    std::atomic<int> seenValue{0};
    const auto awaitValue = [](CWaitedEvent& event, std::atomic<int>& counter, int wanted) {
        const CWaitedEvent::Waiting waiting(event);
        while (counter.load() < wanted)
            if (!event.Event().Wait(milliseconds(5000)))
                return false;
        return true;
    };
    std::thread changer([&] {
        for (int i = 1; i <= kRounds; ++i) {
            value.store(i);
            changed.Notify();
            if (!awaitValue(seen, seenValue, i))
                return;
        }
    });
    for (int i = 1; i <= kRounds; ++i) {
        if (!awaitValue(changed, value, i)) {
            ADD_FAILURE() << "change " << i << " was missed";
            break;   // the changer gives up waiting too
        }
        seenValue.store(i);
        seen.Notify();
    }
    changer.join();
}

} // namespace
