#pragma once
// A session's ZModem transfer, run on a thread of its own: the receive (into a folder) or the
// send (of one or more files) of the protocol cores, joined to the session's connection.
//
// The connection's I/O thread hands it every chunk it receives while it has not finished;
// its thread feeds them to the core, writes what the core sends straight to the connection
// (no echo, no recording), ticks the core once a second and tells it when its output has
// been written. Before the protocol starts, the host's own text is handed back to the
// terminal; when the transfer ends, what it received but did not take is handed back, ahead
// of anything the connection receives later, so nothing is lost on the way back.
//
// Life: the session creates it, installs it as its transfer, then calls Start, which starts
// the thread. When the core has ended, the thread marks the transfer finished, wakes the
// connection to take back its bytes, calls `released` and ends; `released` is called again
// once the connection has taken those bytes (HandedBack). The session deletes the transfer
// then, or when the connection has ended; deleting joins the thread, which never waits for
// the UI thread (the watcher only posts), so the UI thread cannot deadlock on it. A write
// refused by the connection cancels the transfer, which then ends within a few ticks.
//
// Threads: Receive and TakeTerminalBytes on the I/O thread; Cancel and OutputDrained from any
// thread (they only set a flag); Start and the destructor on the owner's thread.

#include "transport/ITransportSite.h"
#include "zmodem/CReceiveFolder.h"
#include "zmodem/CZModemTransfer.h"
#include "zmodem/IZModemSource.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CTransport;
class ITransferWatcher;

class CFileTransfer final : public ITransfer, private IZModemHost {
public:
    // Called from the transfer's thread or the I/O thread; it must only post.
    using Released = std::function<void()>;

    // Receives files into `folder`; asks the sender to escape control characters unless the
    // connection carries every byte unchanged.
    static std::unique_ptr<CFileTransfer> Receiving(CTransport& connection, std::string folder,
                                                    ITransferWatcher* watcher, Released released);
    // Sends `files` in one batch, after the bytes that start the receiver on the host;
    // escapes control characters unless the connection carries every byte unchanged.
    static std::unique_ptr<CFileTransfer> Sending(CTransport& connection,
                                                  std::vector<std::unique_ptr<IZModemSource>> files,
                                                  std::string initBytes, ITransferWatcher* watcher, Released released);

    ~CFileTransfer() override;
    CFileTransfer(const CFileTransfer&) = delete;
    CFileTransfer& operator=(const CFileTransfer&) = delete;

    void Start();

    // ITransfer
    bool Finished() const override { return m_finished.load(); }
    void Receive(const uint8_t* bytes, size_t n) override;
    std::string TakeTerminalBytes() override;
    void Cancel() override;
    void OutputDrained() override;

    bool HandedBack() const override { return m_handedBack.load(); }

private:
    CFileTransfer(CTransport& connection, ITransferWatcher* watcher, Released released);

    IZModemHost& Host() { return *this; }
    void Run();
    void Serve();
    void FinishUp();
    void Notify(const std::function<void(ITransferWatcher&)>& tell);

    // IZModemHost
    void SendToHost(std::string_view bytes) override;
    void ShowHostText(std::string_view text) override;
    void FileBegun(std::string_view name, int64_t size) override;
    void Progress(int64_t bytes) override;
    void Status(std::string_view text) override;
    void Ended(ZModemResult result, std::string_view message) override;

    CTransport& m_connection;
    ITransferWatcher* const m_watcher;
    const Released m_released;
    bool m_sending = false;
    std::string m_folder;   // receive only: where files are stored
    std::unique_ptr<CReceiveFolder> m_files;
    std::unique_ptr<CZModemTransfer> m_core;   // used on the transfer's thread only

    // Guards the fields below it; never held while the core runs or the connection writes.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_input;      // received, not yet given to the core; after the end: left over
    std::string m_terminal;   // for the terminal
    bool m_drained = false;
    bool m_cancel = false;
    bool m_stop = false;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_handedBack{false};

    bool m_writeFailed = false;   // transfer's thread
    bool m_wrote = false;         // transfer's thread: the last core call wrote something
    std::thread m_thread;
};
