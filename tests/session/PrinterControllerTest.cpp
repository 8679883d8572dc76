// The printer controller of a session, end to end: host output through the connection and the
// terminal to a raw job of a private CUPS scheduler, or to a port device (a fifo).

#include "CupsPeer.h"
#include "HangGuard.h"
#include "SessionFixture.h"
#include "TempFolder.h"

#include "print/CPrinterChannel.h"
#include "print/PrintJob.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kStart = "\x1b[5i";

// Every byte value once: only ESC [ 4 i and CSI 4 i would end the controller.
std::string AllBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

struct PrintingSession {
    // A session with the printer settings `ints` (and "PrinterName" `queue`), connected.
    PrintingSession(const TerminalFixture::IntSettings& ints, const std::string& queue = "q")
    {
        session->doc.Settings().SetString(Setting::PrinterName, queue);
        EXPECT_TRUE(session->Open(kTestHostType, ints));
        EXPECT_TRUE(session->Test()->Receiving().Wait(kPatience));
    }

    // The host's output, one read per part.
    void HostSends(const std::vector<std::string>& reads)
    {
        for (const std::string& read : reads) {
            session->Test()->HostSends(read);
            ASSERT_TRUE(session->WaitIdle());
        }
    }

    // Ends the session, and with it a job that waits for its time-out.
    void End() { session.reset(); }

    std::unique_ptr<SessionFixture> session = std::make_unique<SessionFixture>();
};

// Raw output to "PrinterName" (or the default queue) with these "FFNeeded" and "JobTimeout".
TerminalFixture::IntSettings RawJob(int formFeed = 0, int timeout = 0, int defaultPrinter = 0)
{
    return {{Setting::PrintTo, PrintJob::RAW_QUEUE},
            {Setting::DefaultPrinter, defaultPrinter},
            {Setting::FFNeeded, formFeed},
            {Setting::JobTimeout, timeout}};
}

bool StartsWith(const std::string& text, const std::string& start) { return text.starts_with(start); }

class PrinterControllerPeer : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cups.Ready()) << cups.StartLog(); }

    HangGuard guard{"printing"};
    CupsPeer cups{{"q", "other"}};
};

} // namespace

TEST_F(PrinterControllerPeer, ABurstArrivesByteForByteAsOneRawJobAndItsEndIsNotPrinted)
{
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        TerminalFixture::IntSettings ints;
        std::string printerName;
        std::string printed;   // on queue "q"
    };
    const std::string all = AllBytes();
    const std::vector<Case> cases = {
        {"ESC [ 4 i split across reads", {kStart + all + "\x1b[", "4iafter"}, RawJob(), "q", all},
        {"CSI 4 i", {kStart + "ab\x9b" "4iafter"}, RawJob(), "q", "ab"},
        {"look-alikes are printed, a second start dropped", {kStart + "\x1b[4x\x9b" "5x\x1b[5i", "\x1b[4iafter"},
         RawJob(), "q", "\x1b[4x\x9b" "5x"},
        {"a form feed ends the job", {kStart + "ab\x1b[4iafter"}, RawJob(1), "q", "ab\f"},
        {"the default queue", {kStart + "ab\x1b[4iafter"}, RawJob(0, 0, 1), "other", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = cups.PrintedJobs("q").size();
        PrintingSession printing(c.ints, c.printerName);
        printing.HostSends(c.reads);
        EXPECT_PRED2(StartsWith, printing.session->Row(0), "after");
        printing.End();
        const std::vector<std::string> jobs = cups.PrintedJobs("q");
        ASSERT_EQ(jobs.size(), before + 1);
        EXPECT_EQ(jobs.back(), c.printed);
    }
    EXPECT_TRUE(cups.PrintedJobs("other").empty());
}

// Bursts within "JobTimeout" join one job; with 0 each burst is a job of its own. A job whose
// time-out passes ends without waiting for the session's end.
TEST_F(PrinterControllerPeer, JobTimeoutJoinsBursts)
{
    const std::vector<std::string> bursts = {kStart + "one\x1b[4i", "screen", kStart + "two\x1b[4i"};
    {
        PrintingSession printing(RawJob(1, 0));
        printing.HostSends(bursts);
        printing.End();
        EXPECT_EQ(cups.PrintedJobs("q"), (std::vector<std::string>{"one\f", "two\f"}));
    }
    {
        PrintingSession printing(RawJob(1, 30));
        printing.HostSends(bursts);
        printing.End();
        EXPECT_EQ(cups.PrintedJobs("q").back(), "onetwo\f");
    }
    {
        PrintingSession printing(RawJob(0, 1));
        printing.HostSends({kStart + "three\x1b[4i"});
        const CDeadline deadline(kPatience);
        while (cups.PrintedJobs("q").size() < 4 && !deadline.Passed())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(cups.PrintedJobs("q").back(), "three");
    }
}

// A queue that is stopped or missing refuses the job: the message says so, the burst is not
// printed, and the session goes on, printing the next burst once the queue takes jobs again.
TEST_F(PrinterControllerPeer, AQueueThatCannotPrintGivesTheMessageAndTheSessionGoesOn)
{
    ASSERT_TRUE(cups.Command("cupsdisable q"));
    struct Case {
        const char* name;
        std::string printerName;
        int errorCode;
    };
    const std::vector<Case> cases = {{"stopped", "q", 0x0506}, {"missing", "absent", 0x0406}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintingSession printing(RawJob(), c.printerName);
        printing.HostSends({kStart + "lost\x1b[4ion", "line"});
        ASSERT_TRUE(printing.session->RunUntil([&] { return !printing.session->prompt.Shown().empty(); }));
        EXPECT_EQ(printing.session->prompt.Shown(),
                  std::vector<std::string>{"message: Cannot initialize printer. Error code = " + std::to_string(c.errorCode)});
        EXPECT_PRED2(StartsWith, printing.session->Row(0), "online");
        {
            const std::lock_guard lock(printing.session->doc.StateLock());
            printing.session->doc.Settings().SetString(Setting::PrinterName, "other");
        }
        printing.HostSends({kStart + "kept\x1b[4i"});
    }
    EXPECT_TRUE(cups.PrintedJobs("q").empty());
    EXPECT_EQ(cups.PrintedJobs("other"), (std::vector<std::string>{"kept", "kept"}));
}

// Port output goes to the device at once; "FFNeeded" adds a form feed at the job's end. A
// device that does not take bytes (a fifo without a reader) gives the message.
TEST(PrinterControllerPort, WritesTheBurstToTheDevice)
{
    HangGuard guard{"printing"};
    TempFolder folder;
    const std::string fifo = folder / "lp0";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv(PrintJob::kPortVariable, fifo.c_str(), 1);
    const TerminalFixture::IntSettings port = {{Setting::PrintTo, PrintJob::PORT}, {Setting::FFNeeded, 1},
                                               {Setting::JobTimeout, 0}};
    {
        PrintingSession printing(port);
        printing.HostSends({kStart + "lost\x1b[4i"});
        ASSERT_TRUE(printing.session->RunUntil([&] { return !printing.session->prompt.Shown().empty(); }));
        EXPECT_EQ(printing.session->prompt.Shown(),
                  std::vector<std::string>{"message: Cannot initialize printer. Error code = " + std::to_string(ENXIO)});
    }
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        PrintingSession printing(port);
        printing.HostSends({kStart + std::string("a\0b\xff", 4) + "\x1b[4i"});
    }
    char bytes[16];
    const ssize_t n = read(reader, bytes, sizeof bytes);
    close(reader);
    unsetenv(PrintJob::kPortVariable);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(std::max<ssize_t>(n, 0))), std::string("a\0b\xff\f", 5));
}
