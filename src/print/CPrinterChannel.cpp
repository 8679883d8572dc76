#include "print/CPrinterChannel.h"

#include "print/CCupsRawOutput.h"
#include "print/CPortOutput.h"

#include <cstdio>

namespace {
constexpr uint8_t kFormFeed = 0x0C;
}

CPrinterChannel::CPrinterChannel(FailureReport report, PageOutputFactory pages)
    : m_report(std::move(report)), m_pages(std::move(pages)), m_worker([this] { Run(); })
{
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
    Deliver();
    Push({Command::START, job, {}});
}

void CPrinterChannel::Deliver()
{
    if (m_collected.empty())
        return;
    Push({Command::BYTES, {}, std::move(m_collected)});
    m_collected.clear();
}

void CPrinterChannel::Stop()
{
    Deliver();
    Push({Command::STOP, {}, {}});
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
    return m_idle.wait_for(lock, limit, [this] { return m_queue.empty() && !m_busy; });
}

// The worker: runs the queue's commands in order and ends a job whose time-out has passed;
// at its end it ends an open job.
void CPrinterChannel::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto ready = [this] { return m_quit || !m_queue.empty(); };
        if (m_closeAt ? !m_wake.wait_until(lock, *m_closeAt, ready) : (m_wake.wait(lock, ready), false)) {
            lock.unlock();
            CloseJob();
            lock.lock();
            continue;
        }
        if (m_queue.empty())
            break;
        Command command = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        Execute(command);
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    lock.unlock();
    CloseJob();
}

void CPrinterChannel::Execute(Command& command)
{
    switch (command.kind) {
    case Command::START:
        m_closeAt.reset();
        if (!m_output)
            OpenJob(command.job);
        break;
    case Command::BYTES:
        if (m_output)
            m_output->Write(command.bytes.data(), command.bytes.size());
        break;
    case Command::STOP:
        EndBurst();
        break;
    }
}

void CPrinterChannel::OpenJob(const PrintJob& job)
{
    std::unique_ptr<IPrinterOutput> output = MakeOutput(job);
    int error = 0;
    if (output && output->Open(error)) {
        m_output = std::move(output);
        m_job = job;
        return;
    }
    char message[80];
    std::snprintf(message, sizeof message, kCannotInitialize, error);
    if (m_report)
        m_report(message);
}

std::unique_ptr<IPrinterOutput> CPrinterChannel::MakeOutput(const PrintJob& job) const
{
    switch (job.kind) {
    case PrintJob::RAW_QUEUE:
        return std::make_unique<CCupsRawOutput>(job.queue);
    case PrintJob::PORT:
        return std::make_unique<CPortOutput>(job.portPath);
    case PrintJob::PAGES:
        return m_pages ? m_pages(job) : nullptr;
    }
    return nullptr;
}

void CPrinterChannel::EndBurst()
{
    if (!m_output)
        return;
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
    if (m_job.formFeed && m_job.kind != PrintJob::PAGES)
        m_output->Write(&kFormFeed, 1);
    m_output->Close();
    m_output.reset();
}
