// The UI dispatcher: calls from other threads run on the UI thread, and a wait on the UI
// thread keeps running them, so that a thread blocked in a call never deadlocks with a UI
// thread that waits for it.

#include "HangGuard.h"
#include "platform/CUiDispatcher.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

TEST(UiDispatcher, CallOnTheUiThreadRunsAtOnce)
{
    CUiDispatcher ui;
    bool ran = false;
    ui.Call([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

// A worker calls into the UI thread and then waits for nothing else; the UI thread waits for
// the worker's end. Without serving calls in Wait this never ends.
TEST(UiDispatcher, WaitOnTheUiThreadRunsCallsFromOtherThreads)
{
    HangGuard guard("UI wait serving calls");
    CUiDispatcher ui;
    CEvent workerDone(CEvent::Mode::Manual);
    std::vector<std::thread::id> ranOn;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            ui.Call([&ranOn] { ranOn.push_back(std::this_thread::get_id()); });
        workerDone.Set();
    });
    EXPECT_TRUE(ui.Wait(workerDone));
    worker.join();
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

// Calls run on the UI thread only: another thread's wait leaves them queued.
TEST(UiDispatcher, WaitOffTheUiThreadRunsNoCalls)
{
    HangGuard guard("wait off the UI thread");
    CUiDispatcher ui;
    std::thread::id ranOn;
    std::thread caller([&] { ui.Call([&ranOn] { ranOn = std::this_thread::get_id(); }); });
    pollfd queued{ui.Handle(), POLLIN, 0};
    ASSERT_EQ(poll(&queued, 1, -1), 1);

    CEvent never(CEvent::Mode::Manual);
    bool waited = true;
    std::thread other([&] { waited = ui.Wait(never, milliseconds(10)); });
    other.join();
    EXPECT_FALSE(waited);
    EXPECT_EQ(ranOn, std::thread::id());

    while (ranOn == std::thread::id())
        ui.RunPending(milliseconds(100));
    caller.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(UiDispatcher, PostedCallsWaitForTheMainLoopAndRunInOrder)
{
    CUiDispatcher ui;
    std::vector<int> ran;
    int ownerA = 0;
    int ownerB = 0;
    ui.Post(&ownerA, [&ran] { ran.push_back(1); });
    ui.Post(&ownerB, [&ran] { ran.push_back(2); });
    ui.Post(&ownerA, [&ran] { ran.push_back(3); });

    CEvent never(CEvent::Mode::Manual);
    EXPECT_FALSE(ui.Wait(never, milliseconds(10)));
    EXPECT_TRUE(ran.empty());

    EXPECT_TRUE(ui.RunPending(milliseconds(0)));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(ui.RunPending(milliseconds(10)));
}

TEST(UiDispatcher, CancelPostedDropsOnlyThatOwnersCalls)
{
    CUiDispatcher ui;
    std::vector<int> ran;
    int ownerA = 0;
    int ownerB = 0;
    ui.Post(&ownerA, [&ran] { ran.push_back(1); });
    ui.Post(&ownerB, [&ran] { ran.push_back(2); });
    ui.CancelPosted(&ownerA);
    ui.RunPending(milliseconds(0));
    EXPECT_EQ(ran, std::vector<int>{2});
}

TEST(UiDispatcher, MainLoopRunsCallsFromOtherThreads)
{
    HangGuard guard("main loop serving a call");
    CUiDispatcher ui;
    bool ran = false;
    std::thread worker([&] { ui.Call([&ran] { ran = true; }); });
    while (!ran)
        ui.RunPending(milliseconds(100));
    worker.join();
}

} // namespace
