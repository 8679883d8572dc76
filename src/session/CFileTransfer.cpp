#include "session/CFileTransfer.h"

#include "session/ITransferWatcher.h"
#include "transport/CTransport.h"
#include "zmodem/CZModemReceiver.h"
#include "zmodem/CZModemSender.h"

#include <chrono>
#include <utility>

namespace {

constexpr std::chrono::seconds kTick(1);

std::span<const uint8_t> BytesOf(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

CFileTransfer::CFileTransfer(CTransport& connection, ITransferWatcher* watcher, Released released)
    : m_connection(connection), m_watcher(watcher), m_released(std::move(released))
{
}

std::unique_ptr<CFileTransfer> CFileTransfer::Receiving(CTransport& connection, std::string folder,
                                                        ITransferWatcher* watcher, Released released)
{
    std::unique_ptr<CFileTransfer> transfer(new CFileTransfer(connection, watcher, std::move(released)));
    transfer->m_folder = folder;
    transfer->m_files = std::make_unique<CReceiveFolder>(std::move(folder));
    transfer->m_core =
        std::make_unique<CZModemReceiver>(transfer->Host(), *transfer->m_files, !connection.CarriesEveryByte());
    return transfer;
}

std::unique_ptr<CFileTransfer> CFileTransfer::Sending(CTransport& connection,
                                                      std::vector<std::unique_ptr<IZModemSource>> files,
                                                      std::string initBytes, ITransferWatcher* watcher,
                                                      Released released)
{
    std::unique_ptr<CFileTransfer> transfer(new CFileTransfer(connection, watcher, std::move(released)));
    transfer->m_sending = true;
    transfer->m_core = std::make_unique<CZModemSender>(transfer->Host(), std::move(files), std::move(initBytes),
                                                       !connection.CarriesEveryByte());
    return transfer;
}

CFileTransfer::~CFileTransfer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CFileTransfer::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void CFileTransfer::Receive(const uint8_t* bytes, size_t n)
{
    {
        std::lock_guard lock(m_mutex);
        m_input.append(reinterpret_cast<const char*>(bytes), n);
    }
    m_wake.notify_one();
}

// Once finished, whatever arrived after the core's end is handed back with the rest.
std::string CFileTransfer::TakeTerminalBytes()
{
    std::string bytes;
    bool handedBack = false;
    {
        std::lock_guard lock(m_mutex);
        bytes = std::move(m_terminal);
        m_terminal.clear();
        if (m_finished.load() && !m_handedBack.load()) {
            bytes += m_input;
            m_input.clear();
            m_handedBack = true;
            handedBack = true;
        }
    }
    if (handedBack && m_released)
        m_released();
    return bytes;
}

void CFileTransfer::Cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
    }
    m_wake.notify_one();
}

void CFileTransfer::OutputDrained()
{
    {
        std::lock_guard lock(m_mutex);
        m_drained = true;
    }
    m_wake.notify_one();
}

void CFileTransfer::Run()
{
    Notify([this](ITransferWatcher& w) { w.TransferBegun(m_sending); });
    m_wrote = false;
    m_core->Start();
    Serve();
    FinishUp();
}

// The thread's loop: each turn takes what was received and the flags set meanwhile, and gives
// them to the core, ticking it when a second has passed. Writing counts as drained: the
// connection has taken the bytes (it waits for room when its own queue is full), and one that
// reports its queue emptied only makes the next turn come sooner.
void CFileTransfer::Serve()
{
    using Clock = std::chrono::steady_clock;
    auto nextTick = Clock::now() + kTick;
    while (!m_core->Ended()) {
        std::string input;
        bool drained = m_wrote;
        bool cancel = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_until(lock, nextTick, [&] {
                return m_stop || m_cancel || m_drained || drained || m_writeFailed || !m_input.empty();
            });
            if (m_stop)
                return;
            input.swap(m_input);
            drained = std::exchange(m_drained, false) || drained;
            cancel = std::exchange(m_cancel, false);
        }
        m_wrote = false;
        if (cancel || std::exchange(m_writeFailed, false))
            m_core->Cancel();
        if (!input.empty()) {
            const size_t taken = m_core->Receive(BytesOf(input));
            if (taken < input.size()) {
                std::lock_guard lock(m_mutex);
                m_input.insert(0, input, taken);
            }
        }
        if (drained && !m_core->Ended())
            m_core->OutputDrained();
        if (Clock::now() >= nextTick && !m_core->Ended()) {
            nextTick += kTick;
            m_core->Tick();
        }
    }
}

// What the core left stays in the input, handed back with the terminal's bytes.
void CFileTransfer::FinishUp()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_connection.WakeDelivery();
    if (m_released)
        m_released();
}

void CFileTransfer::Notify(const std::function<void(ITransferWatcher&)>& tell)
{
    if (m_watcher)
        tell(*m_watcher);
}

void CFileTransfer::SendToHost(std::string_view bytes)
{
    if (m_writeFailed || bytes.empty())
        return;
    if (m_connection.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        m_wrote = true;
    else
        m_writeFailed = true;
}

void CFileTransfer::ShowHostText(std::string_view text)
{
    {
        std::lock_guard lock(m_mutex);
        m_terminal += text;
    }
    m_connection.WakeDelivery();
}

void CFileTransfer::FileBegun(std::string_view name, int64_t size)
{
    const std::string path = m_sending ? std::string(name) : m_folder + "/" + std::string(name);
    Notify([&](ITransferWatcher& w) { w.FileBegun(path, size); });
}

void CFileTransfer::Progress(int64_t bytes)
{
    Notify([bytes](ITransferWatcher& w) { w.Progress(bytes); });
}

void CFileTransfer::Status(std::string_view text)
{
    Notify([text](ITransferWatcher& w) { w.Status(text); });
}

void CFileTransfer::Ended(ZModemResult result, std::string_view message)
{
    Notify([&](ITransferWatcher& w) { w.TransferEnded(result, message); });
}
