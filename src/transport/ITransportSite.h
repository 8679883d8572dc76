#pragma once
// What a connection needs from the session that owns it (the session document implements
// it), and the two parts of a session that take over bytes while they run: a file transfer
// receives what the host sends, the macro recorder keeps what the user sends.

#include "platform/CDeadline.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CSettings;
class CStateLock;
class CUiDispatcher;
class IUserPrompt;

// A running file transfer. Called on the connection's I/O thread, with the session's state
// lock held (the owner removes the transfer under that lock).
class ITransfer {
public:
    virtual ~ITransfer() = default;
    virtual bool Finished() const = 0;
    virtual void Receive(const uint8_t* bytes, size_t n) = 0;
    // Bytes the transfer hands back for the terminal, in order: the host's own text before
    // the protocol starts, and at the end what it received but did not take. The connection
    // delivers them before anything it receives later; the transfer wakes it with
    // CTransport::WakeDelivery when it has some.
    virtual std::string TakeTerminalBytes() { return {}; }
    // Finished, and the connection has taken every byte the transfer hands back: the owner
    // may remove it. Any thread.
    virtual bool HandedBack() const { return Finished(); }
    // The user cancels an unfinished transfer: it tells the other side and ends soon. Any
    // thread; the owner may delete it at once afterwards.
    virtual void Cancel() = 0;
    // Everything written so far has left the connection. Called on whichever thread emptied
    // the connection's send queue, with the connection's send lock held: it must only post.
    virtual void OutputDrained() {}
};

// Called on every thread that sends (UI, I/O, scripts), so an implementation holds a lock.
class IMacroRecorder {
public:
    virtual ~IMacroRecorder() = default;
    virtual void Record(const uint8_t* bytes, size_t n) = 0;
};

class ITransportSite {
public:
    virtual ~ITransportSite() = default;

    // Read, and written plainly (without change notification) by transports that follow the
    // host; with StateLock held whenever the connection runs.
    virtual CSettings& Settings() = 0;
    // The lock of the session's terminal and settings, which the connection holds while it
    // delivers a block to the terminal and while it reads or writes the settings.
    virtual CStateLock& StateLock() = 0;
    // Bytes from the host for the session's terminal, when no transfer runs. Called on the
    // I/O thread with StateLock held.
    virtual void TakeHostOutput(const uint8_t* bytes, size_t n) = 0;
    // The running transfer, if any; received bytes go to it instead of the terminal while it
    // has not finished, and bytes sent meanwhile are dropped.
    virtual ITransfer* Transfer() = 0;
    // The macro recorder while it records, else null.
    virtual IMacroRecorder* Recorder() = 0;
    // Where a thread that waits for the I/O thread keeps serving the UI.
    virtual CUiDispatcher& Ui() = 0;
    // The session's prompts; UI thread only (other threads hand calls over through Ui()).
    virtual IUserPrompt& Prompt() = 0;
    // A modal message box; the calling thread waits until the user has closed it.
    virtual void ShowMessage(std::string_view text) = 0;
    // The I/O thread has delivered what came and is about to wait (for input, or at the
    // closed hold gate). Returns how long it may wait before it calls again, so that what the
    // site put off telling the views is told in time; kWaitForever when nothing is put off.
    // I/O thread.
    virtual std::chrono::milliseconds InputPaused() { return kWaitForever; }
    // The connection has ended (state Closed); called once, last, on the I/O thread.
    virtual void ConnectionEnded() = 0;
    // A Telnet option negotiation from the host (verb and option, in decimal in the debug
    // capture's trace); called on the I/O thread for every negotiation.
    virtual void CaptureTelnetOption(int /*verb*/, int /*option*/) {}
};
