/*
 * Runs printer output on a worker thread started by the constructor. Each request becomes a
 * Command pushed onto a mutex-guarded queue; Run pops the commands in order and hands each to
 * Execute, which opens, writes and closes outputs built by MakeOutput. Bytes gather in m_collected
 * on the caller's side, and Deliver pushes them as one BYTES command. After a STOP, a job with a
 * time-out stays open until m_closeAt, and a START that arrives before then clears the deadline so
 * the new burst joins that job. The destructor sets m_quit, and the worker closes any open output
 * before it ends.
 */
#include "print/CPrinterChannel.h"

#include "print/CCupsRawOutput.h"
#include "print/CPortOutput.h"


namespace {
constexpr uint8_t kFormFeed = 0x0C;
}

CPrinterChannel::CPrinterChannel(FailureReport report) : m_report(std::move(report)), m_worker([this] { Run(); })
{
}

void CPrinterChannel::SetPageOutputs(PageOutputFactory pages)
{
    const std::lock_guard lock(m_mutex);
    m_pages = std::move(pages);
}

CPrinterChannel::~CPrinterChannel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void CPrinterChannel::Start(const PrintJob& job)
{
    // Bytes Put before this call are queued ahead of the START, so they keep their place in the
    // order.
    Deliver();
    Push({Command::START, job, {}, {}});
}

void CPrinterChannel::Deliver()
{
    if (m_collected.empty())
        return;
    Push({Command::BYTES, {}, std::move(m_collected), {}});
    // A moved-from vector is only valid-but-unspecified, so it is cleared to be empty for the next
    // Put.
    m_collected.clear();
}

void CPrinterChannel::Stop()
{
    Deliver();
    Push({Command::STOP, {}, {}, {}});
}

void CPrinterChannel::StartAutoPrint(const PrintJob& job)
{
    Push({Command::AUTO_START, job, {}, {}});
}

void CPrinterChannel::AutoPrintLine(std::u16string text)
{
    Push({Command::LINE, {}, {}, {std::move(text)}});
}

void CPrinterChannel::StopAutoPrint()
{
    Push({Command::AUTO_STOP, {}, {}, {}});
}

void CPrinterChannel::PrintLines(const PrintJob& job, std::vector<std::u16string> lines)
{
    Push({Command::DOCUMENT, job, {}, std::move(lines)});
}

void CPrinterChannel::Push(Command command)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(command));
    }
    m_wake.notify_one();
}

bool CPrinterChannel::WaitUntilIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // Both checks are needed: while a popped command is still running, the queue is empty but
    // m_busy is set.
    return m_idle.wait_for(lock, limit, [this] { return m_queue.empty() && !m_busy; });
}

// The worker: runs the queue's commands in order and ends a job whose time-out has passed;
// at its end it ends an open job.
void CPrinterChannel::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto ready = [this] { return m_quit || !m_queue.empty(); };
        // With a deadline pending, wait_until gives false when the deadline passes with nothing
        // ready, and the job is closed. Without a deadline the wait has no limit, and the comma
        // expression yields false, so this branch is not taken.
        if (m_closeAt ? !m_wake.wait_until(lock, *m_closeAt, ready) : (m_wake.wait(lock, ready), false)) {
            lock.unlock();
            CloseJob();
            lock.lock();
            continue;
        }
        // Only reached with an empty queue once m_quit is set, so commands already queued still
        // run before the worker stops.
        if (m_queue.empty())
            break;
        Command command = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        // The lock is released while a command runs, so callers can keep pushing while output
        // calls wait on the printer.
        lock.unlock();
        Execute(command);
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    lock.unlock();
    // A job still waiting for its time-out is closed now rather than at its deadline.
    CloseJob();
    if (m_autoPrint)
        m_autoPrint->Close();
}

void CPrinterChannel::Execute(Command& command)
{
    switch (command.kind) {
    case Command::START:
        // A burst that starts within the time-out cancels the pending close and keeps writing to
        // the open m_output.
        m_closeAt.reset();
        if (!m_output)
            OpenJob(command.job);
        break;
    case Command::BYTES:
        // If the job failed to open, its bytes are dropped here.
        if (m_output)
            m_output->Write(command.bytes.data(), command.bytes.size());
        break;
    case Command::STOP:
        EndBurst();
        break;
    case Command::AUTO_START:
        if (!m_autoPrint)
            m_autoPrint = OpenOutput(command.job);
        break;
    case Command::LINE:
        if (m_autoPrint)
            m_autoPrint->WriteLine(command.lines.front());
        break;
    case Command::AUTO_STOP:
        if (m_autoPrint)
            m_autoPrint->Close();
        m_autoPrint.reset();
        break;
    case Command::DOCUMENT:
        PrintDocument(command);
        break;
    }
}

void CPrinterChannel::PrintDocument(const Command& command)
{
    // Each document gets its own output, opened and closed here, apart from the controller's job
    // and auto print.
    const std::unique_ptr<IPrinterOutput> output = OpenOutput(command.job);
    if (!output)
        return;
    for (const std::u16string& line : command.lines)
        output->WriteLine(line);
    output->Close();
}

void CPrinterChannel::OpenJob(const PrintJob& job)
{
    m_output = OpenOutput(job);
    m_job = job;
}

std::unique_ptr<IPrinterOutput> CPrinterChannel::OpenOutput(const PrintJob& job)
{
    std::unique_ptr<IPrinterOutput> output = MakeOutput(job);
    // A null from MakeOutput, such as a page job with no factory set, is reported as error code 0.
    const std::string failure = output ? output->Open() : IPrinterOutput::CannotInitialize(0);
    if (failure.empty())
        return output;
    if (m_report)
        m_report(failure);
    return nullptr;
}

std::unique_ptr<IPrinterOutput> CPrinterChannel::MakeOutput(const PrintJob& job)
{
    switch (job.kind) {
    case PrintJob::RAW_QUEUE:
        return std::make_unique<CCupsRawOutput>(job.queue);
    case PrintJob::PORT:
        return std::make_unique<CPortOutput>(job.portPath);
    case PrintJob::PAGES: {
        // m_pages can be set from another thread by SetPageOutputs, so it is read under the mutex;
        // Execute runs with that mutex released.
        const std::lock_guard lock(m_mutex);
        return m_pages ? m_pages(job) : nullptr;
    }
    }
    return nullptr;
}

void CPrinterChannel::EndBurst()
{
    if (!m_output)
        return;
    // For example, timeoutSeconds 5 sets the deadline five seconds from now, and Run closes the
    // job then unless a START comes first.
    if (m_job.timeoutSeconds > 0)
        m_closeAt = std::chrono::steady_clock::now() + std::chrono::seconds(m_job.timeoutSeconds);
    else
        CloseJob();
}

// Ends the open job; raw and port output end with a form feed when the job asks for one.
void CPrinterChannel::CloseJob()
{
    m_closeAt.reset();
    if (!m_output)
        return;
    // Page output never gets the form feed.
    if (m_job.formFeed && m_job.kind != PrintJob::PAGES)
        m_output->Write(&kFormFeed, 1);
    m_output->Close();
    m_output.reset();
}
