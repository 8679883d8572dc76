#pragma once
// The connection of one session. Each kind of connection derives from CTransport and
// supplies the operations below; the base runs the connection's I/O thread, which opens the
// connection, takes in bytes through the receive ring and hands them in chunks to the
// terminal (or to a running file transfer), and offers one path, Send, for bytes to the
// host. The I/O thread waits in its poll loop (CPollLoop), which the transport owns: on its
// connection's descriptor, and for the wake-up that InjectLocal gives and the stop that
// Stop gives.
//
// Threads: the owner (the UI thread) creates, starts, stops and deletes the transport; the
// I/O thread runs Startup, Open, ReceiveStep, the delivery and Close; Send, Write and
// InjectLocal are called from any thread (the terminal's replies come on the I/O thread).
// The terminal and the settings belong to the session's state lock: the I/O thread holds
// it for each chunk it delivers to the terminal, Open gets a copy of the settings, and a
// kind of connection that reads or follows the live settings takes the lock for that.
// The I/O thread ends when ReceiveStep reports the end or Stop was called; Stop makes it end
// by stopping the poll loop and calling Abort, which every blocking Open and ReceiveStep
// must honour, and by the stop event, which also ends the wait at the hold gate.

#include "platform/CEvent.h"
#include "platform/CWaitedEvent.h"
#include "transport/CByteRing.h"
#include "transport/CDeliveryGate.h"
#include "transport/CPollLoop.h"
#include "transport/TransportState.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class CSettings;
class ITransfer;
class ITransportSite;


// Values of the "HostType" setting.
enum HostType : int32_t {
    HOST_TELNET = 0,
    HOST_SERIAL = 1,
    HOST_ECHO = 2,
    HOST_MODEM = 3,
    HOST_DEBUG = 4,   // has no connection: a session of this type cannot be opened
    HOST_SSH2 = 5,
    HOST_SSH1 = 6,
};

// Message numbers of the views and the transfer's thread.
enum : uint32_t {
    TM_TX_DRAINED = 2,           // to the transfer's thread: what was written has left
    WM_CONNECTION_STATE = 1027,  // to the views: 1 the connection ended, 0 it was restarted
};

class CTransport {
public:
    // A chunk is what one read of the connection may bring; the ring holds a few of them and
    // what is echoed locally meanwhile. Large chunks keep the work per byte low under a
    // flood (one lock, one hand-over and one notice per chunk).
    static constexpr size_t kRingSize = 65536;
    static constexpr size_t kChunkSize = 16384;
    static constexpr const char* kCannotConnect = "Cannot connect to remote host.";
    static constexpr const char* kRestartNeeded =
        "You need to save the settings and restart the connection for new settings to be effective.";

    CTransport(ITransportSite& site);
    // The owner calls Stop before deleting a started transport.
    virtual ~CTransport();
    CTransport(const CTransport&) = delete;
    CTransport& operator=(const CTransport&) = delete;

    // The operations of a kind of connection.
    // I/O thread, first; the result is not looked at.
    virtual bool Startup() = 0;
    // I/O thread: establishes the connection; false when it failed. Returns soon after Stop.
    virtual bool Open(const CSettings& settings) = 0;
    // I/O thread, last: releases what Open took.
    virtual bool Close() = 0;
    // Any thread, also while Close runs; called by Stop once the poll loop has been stopped.
    // A kind of connection that waits anywhere but in the loop makes that wait return soon,
    // and every later one too.
    virtual bool Abort() { return true; }
    // I/O thread: waits for bytes, or for the loop's wake-up (local bytes wait in the ring),
    // and puts received bytes into the ring with PutReceived; false when the connection has
    // ended. Returns soon after Stop.
    virtual bool ReceiveStep() = 0;
    // Any thread; false when the connection is broken.
    virtual bool Write(const uint8_t* bytes, size_t n) = 0;
    virtual bool SendBreak() { return false; }
    // UI thread: the connection settings changed; false (after telling the user) when the
    // change needs a new connection.
    virtual bool ApplySettings(const CSettings& settings) = 0;
    // The terminal's size ("Columns", "Lines") changed: from the settings, a script or the
    // host's own request. A kind of connection that keeps the host told of the size tells
    // it; the others (Telnet sends its size only when the option is agreed) ignore it. The
    // UI thread calls it without the session's state lock, the I/O thread with it.
    virtual void ResizeTerminal(uint32_t /*columns*/, uint32_t /*rows*/) {}
    // UI thread: the short name of the connection.
    virtual std::string GetName(const CSettings& settings) const = 0;

    // Starts the I/O thread of an Idle transport; a transport runs once.
    void Start();
    // Ends the connection if it runs and waits until the I/O thread has ended (on the UI
    // thread serving its calls meanwhile). On the I/O thread itself it does not wait: the
    // thread ends when it is back in its loop. Returns true.
    bool Stop();
    // The path of every byte produced for the host (keys, replies, paste, scripts): dropped
    // while a transfer runs, echoed locally with "LocalEcho", written, recorded. False when
    // the write failed, which ends the connection.
    bool Send(const uint8_t* bytes, size_t n);
    bool Send(std::string_view bytes) { return Send(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
    // Bytes shown as if received: into the ring, and the loop woken.
    void InjectLocal(const uint8_t* bytes, size_t n);
    // Any thread: the I/O thread delivers again, also when nothing was received (a transfer
    // has text for the terminal).
    void WakeDelivery() { Wake(); }
    // Whether every byte written reaches the host unchanged and every byte the host sends
    // arrives unchanged, so that a file transfer need not escape control characters. Any
    // thread; false unless the kind of connection knows better.
    virtual bool CarriesEveryByte() const { return false; }

    // Hold Screen: while held, the I/O thread delivers nothing.
    void SetHold(bool on);
    bool IsHeld() const { return !m_holdGate.IsSet(); }

    TransportState State() const { return m_state.load(); }
    // Whether every byte put into the receive ring has been delivered.
    bool IsIdle() const;
    // How many bytes have been delivered so far; grows whenever the host says something.
    uint64_t BytesDelivered() const { return m_bytesDelivered.load(); }
    // Waits until the connection is no longer connecting and every byte put into the ring has
    // been delivered, or the connection is closed; false when `timeout` passed first. For one
    // waiter at a time.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);
    // Like WaitUntilIdle, and then nothing more was received (or echoed) for `quiet`: the
    // host has said what it had to say for now. False when `timeout` passed first.
    bool WaitUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

protected:
    // Received (or echoed) bytes into the ring, all or none; false when they did not fit.
    bool PutReceived(const uint8_t* bytes, size_t n);
    ITransportSite& Site() const { return m_site; }
    // A setting's current value, read with the session's state lock held; any thread.
    int32_t SettingValue(int number) const;
    // The I/O thread's poll loop.
    CPollLoop& Loop() { return m_loop; }
    // Any thread: bytes wait in the ring; the I/O thread's wait in its loop returns.
    void Wake() { m_loop.Wake(); }
    bool OnIoThread() const { return std::this_thread::get_id() == m_ioThread.load(); }

private:
    bool IsSettled() const;
    void Run();
    void Deliver();
    bool PassHoldGate();
    size_t DeliverWhileOpen();
    void DeliverChunk(size_t n);
    void DeliverTransferText(ITransfer* transfer);
    void Finish();
    void JoinEndedThread();

    ITransportSite& m_site;
    std::atomic<TransportState> m_state{TransportState::Idle};
    CPollLoop m_loop;
    CByteRing m_ring{kRingSize};
    std::array<uint8_t, kChunkSize> m_drain{};   // I/O thread only
    CDeliveryGate::Slice m_slice;   // I/O thread only: its place at the shared delivery gate
    CEvent m_holdGate{CEvent::Mode::Manual, true};   // open (set) unless held
    CEvent m_stopping{CEvent::Mode::Manual};         // set by Stop, never reset
    CEvent m_ended{CEvent::Mode::Manual};            // set by the I/O thread as its last act
    CWaitedEvent m_progress;                         // connected, a chunk delivered, or the end
    // Bytes put into the ring and bytes delivered from it; put is counted before the bytes
    // become visible, so delivered never exceeds put.
    std::atomic<uint64_t> m_bytesPut{0};
    std::atomic<uint64_t> m_bytesDelivered{0};
    std::atomic<std::thread::id> m_ioThread{};
    std::mutex m_threadMutex;   // guards m_thread: Start, and the joins of Stop from any thread
    std::thread m_thread;
};
