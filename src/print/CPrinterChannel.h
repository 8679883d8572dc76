#pragma once
// A session's printer channel for the printer controller: the host's bytes go to a printer job
// of the kind the settings chose (a raw queue, a port device or pages), a burst at a time.
// A stopped burst leaves the job open for "JobTimeout" seconds, so that the next burst within
// that time joins it; with 0 it ends the job at once. A job that cannot be opened is reported
// (message kCannotInitialize) and its burst is dropped; the session goes on.
//
// Threads: Start, Put, Deliver and Stop are called by one thread, the session's I/O thread
// while the terminal interprets host output; they never wait for the printer. Put collects
// bytes on that thread alone; Deliver, Start and Stop hand them, in order, to the channel's
// worker thread through a queue guarded by one mutex. The worker, started with the channel
// and ended by its destructor (after it has ended an open job), does every output call and
// runs the time-out. The failure report is called on the worker thread.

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
    static constexpr const char* kCannotInitialize = "Cannot initialize printer. Error code = %d";

    // Builds the output of a job of kind PrintJob::PAGES; null when pages cannot be printed.
    using PageOutputFactory = std::function<std::unique_ptr<IPrinterOutput>(const PrintJob&)>;
    using FailureReport = std::function<void(const std::string& message)>;

    explicit CPrinterChannel(FailureReport report, PageOutputFactory pages = {});
    // Ends an open job, waiting for its output, and the worker.
    ~CPrinterChannel();
    CPrinterChannel(const CPrinterChannel&) = delete;
    CPrinterChannel& operator=(const CPrinterChannel&) = delete;

    // A burst begins: a job waiting for its time-out goes on, else a new one opens.
    void Start(const PrintJob& job);
    void Put(uint8_t b) { m_collected.push_back(b); }
    // Hands the bytes Put since the last hand-over to the worker (at the end of each block).
    void Deliver();
    // The burst ends: its bytes are handed over, the job ends now or after its time-out.
    void Stop();

    // Waits until the worker has done all it was given (not the time-out); for tests and the
    // command-line front end. False when that took longer than `limit`.
    bool WaitUntilIdle(std::chrono::milliseconds limit);

private:
    struct Command {
        enum Kind { START, BYTES, STOP } kind;
        PrintJob job;                 // START
        std::vector<uint8_t> bytes;   // BYTES
    };

    void Push(Command command);
    void Run();
    void Execute(Command& command);
    void OpenJob(const PrintJob& job);
    std::unique_ptr<IPrinterOutput> MakeOutput(const PrintJob& job) const;
    void EndBurst();
    void CloseJob();

    const FailureReport m_report;
    const PageOutputFactory m_pages;
    std::vector<uint8_t> m_collected;   // I/O thread only

    std::mutex m_mutex;   // guards the queue, m_busy and m_quit
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Command> m_queue;
    bool m_busy = false;
    bool m_quit = false;

    // Worker thread only.
    std::unique_ptr<IPrinterOutput> m_output;   // the open job
    PrintJob m_job;
    std::optional<std::chrono::steady_clock::time_point> m_closeAt;

    std::thread m_worker;   // last: starts when everything it uses exists
};
