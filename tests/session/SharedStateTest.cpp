// The session's shared state under load: a host floods a real Telnet connection with mixed
// output while the UI thread and a script change the settings that reshape the screen
// ("SaveLines", the geometry), the strings the I/O thread reads ("AnswerBack", "Title"),
// clear the history, copy the settings for the settings sheet and read the screen, and a
// view copies a frame at every notification. Run under ThreadSanitizer and AddressSanitizer
// this shows races and freed rows; in every build it shows that no byte is lost or reordered:
// every answerback request is answered, and the page the stream ends with is the one the same
// stream gives a terminal that receives it alone.

#include "SessionFixture.h"
#include "FloodStream.h"
#include "StreamHost.h"

#include "cli/CRecordingHost.h"
#include "platform/CDeadline.h"
#include "script/CScriptList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// What a painting view does at every notification: copies what a frame shows.
void CopyFrame(CVT420Doc& doc, std::vector<uint16_t>& frame, CSettings& settings)
{
    const std::lock_guard lock(doc.StateLock());
    const CScreenBuffer& screen = doc.Terminal().Screen();
    settings.CopyFrom(doc.Settings());
    frame.clear();
    const int last = screen.HistoryCount() + screen.Lines();
    for (int line = std::max(0, last - 48); line < last; ++line)
        if (const CScreenBuffer::Row row = screen.Line(line))
            frame.insert(frame.end(), row.chars, row.chars + CScreenBuffer::kWidth);
}

// Changes the script makes in a loop, on its own thread, until it is ended.
constexpr const char* kBusyScript = R"(
n = 0;
while (1) {
    n = n + 1;
    term.AnswerBack = "[S" + n % 10 + "]";
    term.Title = "script " + n;
    term.SaveLines = 100 + n % 3 * 400;
    s = term.Screen(1, 1, 2, 20);
    r = term.CursorRow;
    c = term.Columns;
}
)";

// One of the UI thread's changes, by turn.
void ChangeFromUi(SessionFixture& f, int step)
{
    static constexpr std::array kSaveLines{200, 1000, 50};
    static constexpr std::array kGeometry{std::array{80, 24, 6}, std::array{132, 36, 4}, std::array{80, 48, 3}};
    switch (step % 6) {
    case 0:
        f.Edit([step](CSettings& s) { s.SetInt(Setting::SaveLines, kSaveLines[step / 6 % kSaveLines.size()]); });
        break;
    case 1:
        f.Edit([step](CSettings& s) {
            const std::array<int, 3>& g = kGeometry[step / 6 % kGeometry.size()];
            s.SetInt(Setting::Columns, g[0]);
            s.SetInt(Setting::Lines, g[1]);
            s.SetInt(Setting::Pages, g[2]);
        });
        break;
    case 2:
        f.Edit([step](CSettings& s) {
            s.SetString(Setting::AnswerBack, "[U" + std::to_string(step % 10) + "]");
            s.SetString(Setting::Title, "ui " + std::to_string(step));
        });
        break;
    case 3:
        f.doc.ClearHistory();
        break;
    case 4: {
        CSettings copy;
        f.doc.CopySettingsTo(copy);
        break;
    }
    default:
        EXPECT_FALSE(f.doc.FrameTitle().empty());
        break;
    }
}

std::string PageRow(const CVT420Terminal& terminal, const CSettings& settings, int row)
{
    const CScreenBuffer::Row cells = terminal.Screen().ScreenRow(row);
    return TerminalFixture::Utf8(cells.chars, settings.GetInt(Setting::Columns));
}

} // namespace

TEST(SharedState, FloodWhileUiAndScriptChangeTheSession)
{
    int enquiries = 0;
    const std::string flood = FloodStream(4'000'000, enquiries);
    const std::string tail = FloodTail();
    StreamHost host(flood, tail);
    ASSERT_NE(host.Port(), 0);

    SessionFixture f;
    std::vector<uint16_t> frame;
    CSettings frameSettings;
    f.view.onNotify = [&] { CopyFrame(f.doc, frame, frameSettings); };
    f.doc.Settings().SetString(Setting::HostName, "127.0.0.1");
    f.doc.Settings().SetString(Setting::AnswerBack, "[A]");
    ASSERT_TRUE(f.Open(HOST_TELNET, {{Setting::Port, host.Port()}, {Setting::AutoWrap, 1}}));
    f.doc.StartScript(kBusyScript, false, false);

    const CDeadline deadline(kPatience);
    for (int step = 0; !(host.SentAll(0) && f.doc.Transport()->IsIdle()) && !deadline.Passed(); ++step) {
        f.ui.RunPending(std::chrono::milliseconds(0));
        ChangeFromUi(f, step);
    }
    ASSERT_FALSE(deadline.Passed()) << "the flood was not delivered";
    f.doc.Scripts().EndAll();
    EXPECT_EQ(f.doc.Scripts().Errors(), 0);

    CSettings finalSettings;
    f.doc.CopySettingsTo(finalSettings);
    host.ReleaseTail();
    const auto lastRow = [&] {
        const std::lock_guard lock(f.doc.StateLock());
        return PageRow(f.doc.Terminal(), f.doc.Settings(), f.doc.Terminal().CursorRow());
    };
    ASSERT_TRUE(f.RunUntil([&] { return lastRow() == "last"; })) << lastRow();
    const auto answers = [&] { const std::string r = host.Received(0); return std::count(r.begin(), r.end(), ']'); };
    ASSERT_TRUE(f.RunUntil([&] { return answers() >= enquiries + 1; }));
    EXPECT_EQ(answers(), enquiries + 1);

    CRecordingHost replayHost;
    CVT420Terminal replay(finalSettings, replayHost);
    const std::string whole = flood + tail;
    for (size_t offset = 0; offset < whole.size(); offset += CTransport::kChunkSize)
        replay.Receive(reinterpret_cast<const uint8_t*>(whole.data() + offset),
                       std::min(CTransport::kChunkSize, whole.size() - offset));
    const std::lock_guard lock(f.doc.StateLock());
    ASSERT_EQ(f.doc.Terminal().Screen().Lines(), replay.Screen().Lines());
    for (int row = 0; row < replay.Screen().Lines(); ++row)
        EXPECT_EQ(PageRow(f.doc.Terminal(), f.doc.Settings(), row), PageRow(replay, finalSettings, row)) << "row " << row;
    EXPECT_EQ(f.doc.Terminal().CursorRow(), replay.CursorRow());
    EXPECT_EQ(f.doc.Terminal().CursorColumn(), replay.CursorColumn());
}
