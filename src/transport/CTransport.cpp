#include "transport/CTransport.h"

#include "platform/CStateLock.h"
#include "platform/CUiDispatcher.h"
#include "settings/CSettings.h"
#include "transport/ITransportSite.h"

#include <algorithm>

CTransport::CTransport(ITransportSite& site) : m_site(site), m_loop([&site] { return site.InputPaused(); })
{
}

CTransport::~CTransport()
{
    JoinEndedThread();
}

void CTransport::Start()
{
    std::lock_guard lock(m_threadMutex);
    TransportState idle = TransportState::Idle;
    if (!m_state.compare_exchange_strong(idle, TransportState::Connecting))
        return;
    m_thread = std::thread(&CTransport::Run, this);
}

// Called once the thread has set m_ended: the join returns at once.
void CTransport::JoinEndedThread()
{
    std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable())
        m_thread.join();
}

bool CTransport::Stop()
{
    TransportState running = State();
    while ((running == TransportState::Connecting || running == TransportState::Connected) &&
           !m_state.compare_exchange_weak(running, TransportState::Closing)) {
    }
    const TransportState now = State();
    if (now == TransportState::Idle)
        return true;
    if (now == TransportState::Closing) {
        m_stopping.Set();
        m_loop.Stop();
        Abort();
    }
    if (!OnIoThread()) {
        m_site.Ui().Wait(m_ended);
        JoinEndedThread();
    }
    return true;
}

bool CTransport::Send(const uint8_t* bytes, size_t n)
{
    if (const ITransfer* transfer = m_site.Transfer(); transfer && !transfer->Finished())
        return true;
    if (SettingValue(Setting::LocalEcho) != 0)
        InjectLocal(bytes, n);
    if (!Write(bytes, n)) {
        Stop();
        return false;
    }
    if (IMacroRecorder* recorder = m_site.Recorder())
        recorder->Record(bytes, n);
    return true;
}

int32_t CTransport::SettingValue(int number) const
{
    std::lock_guard lock(m_site.StateLock());
    return m_site.Settings().GetInt(number);
}

void CTransport::InjectLocal(const uint8_t* bytes, size_t n)
{
    PutReceived(bytes, n);
    Wake();
}

void CTransport::SetHold(bool on)
{
    if (on)
        m_holdGate.Reset();
    else
        m_holdGate.Set();
}

bool CTransport::PutReceived(const uint8_t* bytes, size_t n)
{
    m_bytesPut += n;
    if (m_ring.Put(bytes, n))
        return true;
    m_bytesPut -= n;
    return false;
}

bool CTransport::IsIdle() const
{
    // Delivered is read first: it only grows and never passes put, so equality here means
    // that nothing was outstanding when put was read.
    const uint64_t delivered = m_bytesDelivered.load();
    return delivered == m_bytesPut.load();
}

bool CTransport::IsSettled() const
{
    const TransportState state = State();
    return state == TransportState::Closed || (state != TransportState::Connecting && IsIdle());
}

bool CTransport::WaitUntilIdle(std::chrono::milliseconds timeout)
{
    const CWaitedEvent::Waiting waiting(m_progress);
    const CDeadline deadline(timeout);
    while (!IsSettled()) {
        if (!m_site.Ui().Wait(m_progress.Event(), deadline.Left()))
            return IsSettled();
    }
    return true;
}

bool CTransport::WaitUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    const CWaitedEvent::Waiting waiting(m_progress);
    const CDeadline deadline(timeout);
    for (;;) {
        if (!WaitUntilIdle(deadline.Left()))
            return false;
        if (State() == TransportState::Closed)
            return true;
        const std::chrono::milliseconds left = deadline.Left();
        if (!m_site.Ui().Wait(m_progress.Event(), std::min(quiet, left)))
            return quiet <= left;
    }
}

void CTransport::Run()
{
    m_ioThread = std::this_thread::get_id();
    Startup();
    // Open works on a copy: name look-up and connecting take long, and the UI thread may
    // change the settings meanwhile.
    CSettings settings;
    {
        std::lock_guard lock(m_site.StateLock());
        settings.CopyFrom(m_site.Settings());
    }
    if (!Open(settings)) {
        if (State() != TransportState::Closing)
            m_site.ShowMessage(kCannotConnect);
        Finish();
        return;
    }
    TransportState connecting = TransportState::Connecting;
    m_state.compare_exchange_strong(connecting, TransportState::Connected);
    m_progress.Notify();
    while (ReceiveStep() && State() != TransportState::Closing)
        Deliver();
    m_state = TransportState::Closing;
    Close();
    Finish();
}

void CTransport::Finish()
{
    m_state = TransportState::Closed;
    m_site.ConnectionEnded();
    m_progress.Notify();
    m_ended.Set();
}

// Drains the ring chunk by chunk while the hold gate is open. What an ended transfer hands
// back goes first, even when nothing new came; the lock is taken for it only while a
// transfer is installed (it is removed only under the lock). Waiters are signalled once per
// run of chunks, not per chunk (each wake-up costs a thread switch under a flood), and
// before the thread waits at a closed gate.
void CTransport::Deliver()
{
    if (m_site.Transfer() && PassHoldGate()) {
        std::lock_guard lock(m_site.StateLock());
        DeliverTransferText(m_site.Transfer());
    }
    while (PassHoldGate()) {
        if (DeliverWhileOpen() > 0)
            m_progress.Notify();
        if (!IsHeld())
            return;
    }
}

// Delivers chunks until the ring is empty, the screen is held or the connection is being
// stopped (other threads may keep the ring filled with local bytes). A long drain signals
// waiters every ring's worth; returns the bytes delivered since the last signal.
size_t CTransport::DeliverWhileOpen()
{
    size_t unsignalled = 0;
    while (!IsHeld() && !m_stopping.IsSet()) {
        const size_t n = m_ring.Take(m_drain.data(), m_drain.size());
        if (n == 0)
            break;
        DeliverChunk(n);
        m_bytesDelivered += n;
        unsignalled += n;
        if (unsignalled >= kRingSize) {
            m_progress.Notify();
            unsignalled = 0;
        }
    }
    return unsignalled;
}

// Waits while the screen is held; false when the connection is being stopped. The first look
// does not wait (with the gate open, it makes no system call); while held, the site is asked
// what it put off before each wait.
bool CTransport::PassHoldGate()
{
    if (m_holdGate.IsSet() && !m_stopping.IsSet())
        return true;
    std::chrono::milliseconds wait(0);
    for (;;) {
        const int passed = CEvent::WaitAny({&m_stopping, &m_holdGate}, wait);
        if (passed >= 0)
            return passed == 1;
        wait = m_site.InputPaused();
    }
}

// Chunks go to an unfinished transfer, else to the terminal; what a transfer hands back goes
// to the terminal first. Each chunk waits for its turn at the shared delivery gate first.
void CTransport::DeliverChunk(size_t n)
{
    const CDeliveryGate::Turn turn(CDeliveryGate::Shared(), m_slice);
    std::lock_guard lock(m_site.StateLock());
    ITransfer* transfer = m_site.Transfer();
    DeliverTransferText(transfer);
    if (transfer && !transfer->Finished()) {
        transfer->Receive(m_drain.data(), n);
        return;
    }
    m_site.TakeHostOutput(m_drain.data(), n);
}

void CTransport::DeliverTransferText(ITransfer* transfer)
{
    if (!transfer)
        return;
    const std::string text = transfer->TakeTerminalBytes();
    if (!text.empty())
        m_site.TakeHostOutput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
