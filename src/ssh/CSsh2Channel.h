#pragma once
// The session channel (RFC 4254): CHANNEL_OPEN "session", then "pty-req" with the terminal
// name and size (want reply), then "shell"; from then on terminal bytes flow both ways. A new
// terminal size goes to the server as "window-change" (no reply wanted) once the pseudo-
// terminal has been asked for; before that, "pty-req" carries it.
//
// Sending: bytes are queued (up to kSendQueueLimit) and go out as CHANNEL_DATA as the
// server's window and maximum packet size allow; WINDOW_ADJUST releases more.
// Receiving: each CHANNEL_DATA becomes a Data event and counts against the client's window
// until the owner reports it consumed (DataConsumed); only then is the window given back,
// with one WINDOW_ADJUST once less than kAdjustBelow bytes of it remain, so that a consumer
// without room stops the server (back-pressure). Data beyond the window, or for a channel
// that is not ours, is "Unexpected response from the server.". Extended data (stderr) is
// counted and dropped. Channel requests from the server that want a reply get
// CHANNEL_FAILURE; "exit-status" is passed on. A channel the server opens is refused.
//
// Threads: none of its own; the connection core serializes every call.

#include "ssh/ISsh2Link.h"

#include <deque>
#include <span>
#include <string>

class CSshWireWriter;

class CSsh2Channel {
public:
    static constexpr uint32_t kLocalId = 1;
    // The receive window: large enough that the server keeps sending while the terminal
    // takes in what came before, and given back once half of it is in use, so that the
    // server does not stop and wait for each adjustment. A pseudo-terminal hands the server
    // a few kilobytes at a time; kMaxPacket leaves a whole read one packet, within the
    // packet layer's buffer.
    static constexpr uint32_t kWindow = 1 << 20;
    static constexpr uint32_t kMaxPacket = 16384;
    static constexpr uint32_t kAdjustBelow = kWindow / 2;
    // Bytes of one CHANNEL_DATA at most, well within every packet protection.
    static constexpr uint32_t kMaxDataChunk = 16384;
    static constexpr size_t kSendQueueLimit = 65536;

    struct Terminal {
        std::string type = "vt420";
        uint32_t columns = 80;
        uint32_t rows = 24;
    };

    CSsh2Channel(ISsh2Link& link, Terminal terminal);

    // Sends CHANNEL_OPEN.
    void Open();
    // A channel message (numbers 90..127).
    void OnMessage(std::span<const uint8_t> payload);
    // Queues bytes for the shell and sends what the window allows; returns how many were
    // taken (fewer when the queue is full).
    size_t Send(std::span<const uint8_t> bytes);
    // The owner has taken `n` bytes of Data events.
    void DataConsumed(size_t n);
    // The terminal now has `columns` and `rows`.
    void Resize(uint32_t columns, uint32_t rows);

private:
    enum class Step { Idle, Opening, PtyRequested, Shell, Closed };

    void OnConfirmation(std::span<const uint8_t> payload);
    void OnOpenRequest(std::span<const uint8_t> payload);
    void OnPtyAnswer(uint8_t number);
    void OnWindowAdjust(std::span<const uint8_t> payload);
    void OnData(std::span<const uint8_t> payload, bool extended);
    void OnRequest(std::span<const uint8_t> payload);
    void OnClose();
    void AppendSize(CSshWireWriter& writer) const;
    void SendRequest(std::string_view type, bool wantReply, std::span<const uint8_t> details = {});
    void SendSimple(uint8_t number);
    void Flush();
    void GiveBackWindow();

    ISsh2Link& m_link;
    Terminal m_terminal;
    Step m_step = Step::Idle;
    uint32_t m_remoteId = 0;
    uint32_t m_remoteWindow = 0;
    uint32_t m_remoteMaxPacket = 0;
    uint32_t m_localWindow = kWindow;   // bytes the server may still send
    uint64_t m_unconsumed = 0;          // given to the owner, not yet consumed
    std::deque<uint8_t> m_queue;        // bytes waiting for the server's window
    bool m_closeSent = false;
};
