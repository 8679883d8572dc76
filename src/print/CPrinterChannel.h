#pragma once
// A session's printer channel. Printer controller: the host's bytes go to a printer job of the
// kind the settings chose (a raw queue, a port device or pages), a burst at a time. A stopped
// burst leaves the job open for "JobTimeout" seconds, so that the next burst within that time
// joins it; with 0 it ends the job at once. Auto print: a page document takes the lines one by
// one until it stops. Printed lines (Print Page and the like): one page document each. A job
// that cannot be opened is reported (with the output's message) and its bytes or lines are
// dropped; the session goes on.
//
// Threads: the requests (Start, Put, Deliver, Stop, the auto-print and page requests) come
// from whoever holds the session's state lock: the I/O thread while the terminal interprets
// host output, the UI thread for its commands. They never wait for the printer: Put collects
// bytes under that lock; the others hand them, in order, to the channel's worker thread
// through a queue guarded by the channel's mutex. The worker, started with the channel and
// ended by its destructor (after it has ended its open jobs), does every output call, runs
// the time-out and calls the failure report.

#include "print/IPrinterOutput.h"
#include "print/PrintJob.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CPrinterChannel {
public:
    // Builds the output of a job of kind PrintJob::PAGES; null when pages cannot be printed.
    using PageOutputFactory = std::function<std::unique_ptr<IPrinterOutput>(const PrintJob&)>;
    using FailureReport = std::function<void(const std::string& message)>;

    explicit CPrinterChannel(FailureReport report);
    // Ends an open job, waiting for its output, and the worker.
    ~CPrinterChannel();
    CPrinterChannel(const CPrinterChannel&) = delete;
    CPrinterChannel& operator=(const CPrinterChannel&) = delete;

    // Sets who builds page output (the desktop and the command-line front end, which have Qt
    // print support); without one, page jobs fail to open.
    void SetPageOutputs(PageOutputFactory pages);

    // A burst begins: a job waiting for its time-out goes on, else a new one opens.
    void Start(const PrintJob& job);
    void Put(uint8_t b) { m_collected.push_back(b); }
    // Hands the bytes Put since the last hand-over to the worker (at the end of each block).
    void Deliver();
    // The burst ends: its bytes are handed over, the job ends now or after its time-out.
    void Stop();

    // Auto print: a page document of `job` opens, takes lines, and ends.
    void StartAutoPrint(const PrintJob& job);
    void AutoPrintLine(std::u16string text);
    void StopAutoPrint();
    // One page document of `lines`.
    void PrintLines(const PrintJob& job, std::vector<std::u16string> lines);

    // Waits until the worker has done all it was given (not the time-out); for tests and the
    // command-line front end. False when that took longer than `limit`.
    bool WaitUntilIdle(std::chrono::milliseconds limit);

private:
    struct Command {
        enum Kind { START, BYTES, STOP, AUTO_START, LINE, AUTO_STOP, DOCUMENT } kind;
        PrintJob job;                       // START, AUTO_START, DOCUMENT
        std::vector<uint8_t> bytes;         // BYTES
        std::vector<std::u16string> lines;  // LINE, DOCUMENT
    };

    void Push(Command command);
    void Run();
    void Execute(Command& command);
    void OpenJob(const PrintJob& job);
    // The opened output of `job`; null after reporting why it could not open.
    std::unique_ptr<IPrinterOutput> OpenOutput(const PrintJob& job);
    std::unique_ptr<IPrinterOutput> MakeOutput(const PrintJob& job);
    void PrintDocument(const Command& command);
    void EndBurst();
    void CloseJob();

    const FailureReport m_report;
    std::vector<uint8_t> m_collected;   // I/O thread only

    std::mutex m_mutex;   // guards the queue, m_busy and m_quit
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Command> m_queue;
    bool m_busy = false;
    bool m_quit = false;
    PageOutputFactory m_pages;

    // Worker thread only.
    std::unique_ptr<IPrinterOutput> m_output;   // the printer controller's open job
    std::unique_ptr<IPrinterOutput> m_autoPrint;   // auto print's open document
    PrintJob m_job;
    std::optional<std::chrono::steady_clock::time_point> m_closeAt;

    std::thread m_worker;   // last: starts when everything it uses exists
};
