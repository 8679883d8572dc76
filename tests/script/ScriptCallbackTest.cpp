// A `Wait` callback is script code, and script code never runs on the connection's I/O
// thread: a callback that never returns holds up neither the received bytes nor the end of
// the connection and of the session.

#include "HangGuard.h"
#include "SessionFixture.h"

#include "script/CScriptList.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

void Show(SessionFixture& f, std::string_view bytes)
{
    f.doc.Transport()->InjectLocal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

TEST(ScriptCallback, EndlessCallbackHoldsUpNeitherTheConnectionNorItsEnd)
{
    HangGuard guard("an endless Wait callback", std::chrono::seconds(30));
    SessionFixture f;
    ASSERT_TRUE(f.Open(HOST_ECHO));
    f.doc.StartScript("function cb(m) { while (1) {} } term.Wait('never', 0, cb);", false, false);
    ASSERT_TRUE(f.RunUntil([&] { return f.doc.Scripts().AnyRunning(); }));

    // Sent in pieces, so that the callback is busy while later ones arrive.
    for (int i = 0; i < 50; ++i)
        Show(f, "text for the callback\r\n");
    Show(f, "shown");
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_EQ(f.Row(f.doc.Terminal().CursorRow()), "shown");

    ASSERT_TRUE(f.doc.Disconnect(false));
    EXPECT_EQ(f.doc.ConnectionState(), TransportState::Closed);
    f.doc.Scripts().EndAll();
    EXPECT_FALSE(f.doc.Scripts().AnyRunning());
    EXPECT_EQ(f.doc.Scripts().Errors(), 0);
}

TEST(ScriptCallback, CallbackSeesEveryByteOfAFloodInOrder)
{
    HangGuard guard("a callback under a flood", std::chrono::seconds(60));
    SessionFixture f;
    ASSERT_TRUE(f.Open(HOST_ECHO));
    // The flood starts once the callback has answered "?" with "ready", so the script is in
    // its wait: what arrives before a wait is queued only up to the queue's size.
    f.doc.StartScript("n = 0; function cb(c) { if (c == '#') n = n + 1; if (c == '?') term.SendLocal('ready'); }"
                      " term.Wait('END', 0, cb); sys.MessageBox('' + n);",
                      false, false);
    Show(f, "?");
    ASSERT_TRUE(f.RunUntil([&] { return f.Row(0) == "?ready"; }));
    for (int i = 0; i < 400; ++i) {
        Show(f, "#########################\r\n");
        ASSERT_TRUE(f.WaitIdle());
    }
    Show(f, "END");
    ASSERT_TRUE(f.RunUntil([&] { return !f.doc.Scripts().AnyRunning(); }));
    EXPECT_EQ(f.prompt.Shown(), std::vector<std::string>{"message: 10000"});
}
