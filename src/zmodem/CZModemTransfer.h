#pragma once
// What the ZModem receiver and sender share: received bytes go through the frame decoder to
// the protocol steps of the one or the other; the bytes they send are gathered and handed to
// the host once per call; the owner's one-second ticks drive the only timers; and the end of
// the transfer is reported once.
//
// Stopping: the user's cancel sends the abort string and shows "Aborting ..."; a failure on
// this side (a file that cannot be written, a broken protocol) sends it too and shows
// "Error!". Either way the transfer then takes and drops what the host still sends, and ends
// when the host answers (a run of CAN, ZFIN, ZABORT, ZFERR or ZCAN), when it has been quiet
// for two ticks, or after 60 ticks at the latest.
//
// Threads: no locks; the owner makes every call from one thread at a time (the transfer's
// thread). No call blocks, starts a thread or does I/O other than through the host and the
// file interfaces.

#include "zmodem/CZModemDecoder.h"
#include "zmodem/CZModemEncoder.h"
#include "zmodem/IZModemHost.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CZModemTransfer : private IZModemFrameSink {
public:
    ~CZModemTransfer() override = default;
    CZModemTransfer(const CZModemTransfer&) = delete;
    CZModemTransfer& operator=(const CZModemTransfer&) = delete;

    // Sends the opening frames. Called once, after the owner has begun to route received
    // bytes to the transfer.
    void Start();
    // Bytes from the host, in order. Returns how many the transfer took: all of them, unless
    // it ended on the way; the rest (and all later bytes) belong to the terminal.
    size_t Receive(std::span<const uint8_t> bytes);
    // The bytes of the earlier SendToHost calls have been written to the connection. A send
    // that streams gives its next blocks then; the owner calls this after each SendToHost it
    // has written.
    virtual void OutputDrained() {}
    // Once a second.
    void Tick();
    // The user cancels.
    void Cancel();

    bool Ended() const { return m_ended; }
    ZModemResult Result() const { return m_result; }

protected:
    explicit CZModemTransfer(IZModemHost& host);

    // Frames and bytes to send; they reach the host at the end of the current call.
    void SendHex(const ZHeader& header);
    void SendBinary(const ZHeader& header);
    void SendSubpacket(std::span<const uint8_t> data, SubpacketEnd end);
    void SendRaw(std::string_view bytes);

    // From now on every received byte is protocol; before, bytes outside frames are the
    // host's text and go to ShowHostText.
    void Engage() { m_engaged = true; }
    // A new file: reported at once, after the last progress of the file before it.
    void BeginFile(std::string_view name, int64_t size);
    // Progress, reported once at the end of the current call.
    void NoteProgress(int64_t bytes) { m_progress = bytes; }

    // Ends now.
    void End(ZModemResult result, std::string message = {});
    // Ends once the host has sent the bytes of `trailer` it still sends (any may be left out,
    // the others come in order), then something else, or nothing for a tick.
    void EndAfterTrailer(std::string_view trailer, ZModemResult result, std::string message = {});
    // Stops the other side and ends as described above, with "Error!".
    void Fail(ZModemResult result, std::string message);

    // Hands the gathered bytes and the progress to the host; every public call ends with it.
    void FinishCall();

    IZModemHost& Host() { return m_host; }
    CZModemEncoder& Encoder() { return m_encoder; }
    CZModemDecoder& Decoder() { return m_decoder; }

    // The opening frames.
    virtual void Begin() = 0;
    // The protocol steps while the transfer runs (not while it stops).
    virtual void HandleHeader(const ZHeader& header) = 0;
    virtual void HandleSubpacket(std::span<const uint8_t> data, SubpacketEnd end) = 0;
    virtual void HandleBadSubpacket() = 0;
    virtual void HandleTick() {}
    // The transfer stops or ends: an open file is closed, keeping what it holds.
    virtual void ReleaseFile() {}

private:
    struct Ending {
        ZModemResult result = ZModemResult::Completed;
        std::string message;
    };

    void OnHeader(const ZHeader& header) override;
    void OnSubpacket(std::span<const uint8_t> data, SubpacketEnd end) override;
    void OnBadSubpacket() override;
    void OnCancelRun() override;

    size_t TakeTrailer(std::span<const uint8_t> bytes);
    size_t TakeShowingText(std::span<const uint8_t> bytes);
    void StopPeer(std::string_view status, Ending ending);
    bool StopWaitOver();
    void ShowText(std::span<const uint8_t> bytes, size_t from, size_t to);
    void ReportProgress();

    IZModemHost& m_host;
    CZModemEncoder m_encoder;
    CZModemDecoder m_decoder{*this};
    std::string m_output;
    bool m_engaged = false;
    bool m_ended = false;
    ZModemResult m_result = ZModemResult::Completed;
    int64_t m_progress = -1;
    int64_t m_shownProgress = -1;
    // Waiting for the other side to stop: how the transfer will end, ticks left, quiet ticks.
    bool m_stopping = false;
    Ending m_stopEnding;
    int m_ticksLeft = 0;
    int m_quietTicks = 0;
    // The rest of the trailer awaited before the end, and that end.
    bool m_awaitingTrailer = false;
    std::string_view m_trailer;
    Ending m_trailerEnding;
};
