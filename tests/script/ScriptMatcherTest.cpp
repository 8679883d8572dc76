// The receive side of a script: what `Wait` finds among the bytes queued before it and those
// arriving during it, the restart rule, what stays queued, `Get`, callbacks, the time limit
// and the stop event.

#include "HangGuard.h"

#include "script/CScriptException.h"
#include "script/CScriptMatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using std::chrono::milliseconds;

// Long enough for a wait that must find nothing more among bytes already queued.
constexpr milliseconds kNothingMore(20);

struct Matcher {
    void Queue(std::string_view bytes) { matcher.Receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }

    CEvent stop{CEvent::Mode::Manual};
    CScriptMatcher matcher{stop};
};

struct WaitCase {
    const char* name;
    std::string queued;
    std::string pattern;
    std::string found;
};

TEST(ScriptMatcher, WaitFindsPatternsAmongQueuedBytes)
{
    const WaitCase cases[] = {
        {"PromptBeforeTheCall", "login: ", "name:|NAME:|login:|LOGIN:", "login:"},
        {"FirstAlternativeToComplete", "Password: x", "WORD:|word:", "word:"},
        {"RestartLooksAtTheFirstCharacterOnly", "aaab", "aab", ""},
        {"RestartAtTheFirstCharacter", "xaab", "aab", "aab"},
        {"EarlierAlternativeWinsOnTheSameByte", "abab", "bab|aba", "aba"},
        {"CaseSensitive", "LOGIN:", "login:", ""},
        {"EmptyAlternativesNeverMatch", "xyz", "||y", "y"},
        {"OnlyEmptyAlternatives", "xyz", "|", ""},
        {"ControlBytes", "a\r\n$ ", "\n$ ", "\n$ "},
        {"HighBytes", "\xe4\xff\x01", "\xff\x01", "\xff\x01"},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Matcher m;
        m.Queue(c.queued);
        EXPECT_EQ(m.matcher.Wait(c.pattern, kNothingMore, nullptr), c.found);
    }
}

TEST(ScriptMatcher, QueuedBytesAfterTheMatchAreDropped)
{
    Matcher m;
    m.Queue("Password: secret");
    ASSERT_EQ(m.matcher.Wait("word:|WORD:", kNothingMore, nullptr), "word:");
    EXPECT_EQ(m.matcher.Wait("secret", kNothingMore, nullptr), "");
    m.Queue("later");
    EXPECT_EQ(m.matcher.Wait("later", kNothingMore, nullptr), "later");
}

TEST(ScriptMatcher, BytesArrivingDuringTheWaitAreMatched)
{
    HangGuard guard("wait for arriving bytes");
    Matcher m;
    m.Queue("log");
    std::thread host([&m] { m.Queue("in: "); });
    EXPECT_EQ(m.matcher.Wait("login:", kWaitForever, nullptr), "login:");
    host.join();
}

// A full queue drops what arrives; the bytes kept are the first ones.
TEST(ScriptMatcher, QueueHoldsFourKilobytes)
{
    Matcher m;
    m.Queue(std::string(CScriptMatcher::kQueueSize - 1, '.') + "ab");
    EXPECT_EQ(m.matcher.Wait("a", kNothingMore, nullptr), "a");
    EXPECT_EQ(m.matcher.Wait("b", kNothingMore, nullptr), "");
}

TEST(ScriptMatcher, GetCollectsBytesReceivedAfterTheCall)
{
    HangGuard guard("get");
    Matcher m;
    m.Queue("old");
    std::atomic<bool> done{false};
    // Sends until the Get has what it wants: bytes sent before it began stay queued.
    std::thread host([&] {
        while (!done)
            m.Queue("x");
    });
    EXPECT_EQ(m.matcher.Get(3, kWaitForever), "xxx");
    done = true;
    host.join();
}

TEST(ScriptMatcher, GetLeavesTheQueueAlone)
{
    Matcher m;
    m.Queue("old");
    EXPECT_EQ(m.matcher.Get(2, kNothingMore), "");
    EXPECT_EQ(m.matcher.Wait("old", kNothingMore, nullptr), "old");
}

TEST(ScriptMatcher, CallbackSeesEveryByteUpToTheMatch)
{
    Matcher m;
    m.Queue("ab end tail");
    std::string seen;
    EXPECT_EQ(m.matcher.Wait("end", kNothingMore, [&seen](uint8_t b) { seen.push_back(static_cast<char>(b)); }), "end");
    EXPECT_EQ(seen, "ab end");
}

TEST(ScriptMatcher, CallbackErrorEndsTheWait)
{
    HangGuard guard("callback error");
    Matcher m;
    const auto failing = [](uint8_t b) {
        if (b == '!')
            throw CScriptException(ScriptError::InvalidMethod, "Boom");
    };
    m.Queue("ab!cd");
    try {
        m.matcher.Wait("cd", kWaitForever, failing);
        ADD_FAILURE() << "the callback's error was not thrown";
    } catch (const CScriptException& error) {
        EXPECT_EQ(error.Code(), 1051);
    }
    // The next wait has no callback left.
    m.Queue("x!cd");
    EXPECT_EQ(m.matcher.Wait("cd", kWaitForever, nullptr), "cd");
}

TEST(ScriptMatcher, StopEndsEveryWait)
{
    HangGuard guard("stop");
    Matcher m;
    std::thread stopper([&m] { m.stop.Set(); });
    EXPECT_THROW(m.matcher.Wait("never", kWaitForever, nullptr), ScriptStopped);
    stopper.join();
    EXPECT_THROW(m.matcher.Get(1, kWaitForever), ScriptStopped);
}

TEST(ScriptMatcher, TimeoutReturnsNothingOnTime)
{
    Matcher m;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m.matcher.Wait("never", milliseconds(2000), nullptr), "");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, milliseconds(1990));
    EXPECT_LT(elapsed, std::chrono::seconds(60));
}

// After a wait that ran out of time, arriving bytes are queued for the next wait.
TEST(ScriptMatcher, AfterATimeoutBytesAreQueued)
{
    Matcher m;
    EXPECT_EQ(m.matcher.Wait("abc", kNothingMore, nullptr), "");
    m.Queue("abc");
    EXPECT_EQ(m.matcher.Get(3, kNothingMore), "");
    EXPECT_EQ(m.matcher.Wait("abc", kNothingMore, nullptr), "abc");
}

} // namespace
