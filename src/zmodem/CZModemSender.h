#pragma once
// The sending side of ZModem: sends the "ZModemInit" bytes (which start the receiver on the
// host) and ZRQINIT, shows the host's output until the receiver's ZRINIT arrives, then sends
// the files one after the other: ZFILE with the name, size and time, data from the position
// the receiver asks for, ZEOF, and at the end ZFIN and "OO".
//
// How data goes depends on the receiver's ZRINIT. One that can take a stream while it
// writes (full duplex and overlapped I/O) gets one: blocks ended by ZCRCG, every eighth by
// ZCRCQ so that acknowledgements flow, a burst each time the owner reports the output
// drained; blocks of 8 KB, or as large as its declared buffer allows, and a ZCRCW with a
// wait for its ZACK each time that buffer is full. Any other receiver gets 1 KB blocks ended
// by ZCRCQ, each waiting for its ZACK, the last ended by ZCRCW. A ZRPOS rewinds to the
// position asked for, and from then on blocks are 1 KB. Escaped control characters and
// CRC-32 are used when the receiver asks for them; control characters are escaped anyway
// when the owner knows that the line may change them.
//
// The receiver's timers mend lost frames until its last file is taken. Once ZFIN has gone,
// a receiver whose own ZFIN went astray has ended: after 10 quiet ticks the send ends as
// complete.
//
// Threads: as CZModemTransfer.

#include "zmodem/CZModemTransfer.h"
#include "zmodem/IZModemSource.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CZModemSender : public CZModemTransfer {
public:
    CZModemSender(IZModemHost& host, std::vector<std::unique_ptr<IZModemSource>> files, std::string initBytes,
                  bool escapeControls = false);

    void OutputDrained() override;

private:
    // Sends the init bytes and ZRQINIT.
    void Begin() override;
    enum class Phase : uint8_t { AwaitingInit, FileOffered, Sending, EndSent, FinishSent };
    using Step = void (CZModemSender::*)(const ZHeader&);
    static const std::array<Step, kFrameTypeCount> kSteps;

    void HandleHeader(const ZHeader& header) override;
    void HandleSubpacket(std::span<const uint8_t>, SubpacketEnd) override {}
    void HandleBadSubpacket() override {}
    void HandleTick() override;

    void Ignore(const ZHeader&) {}
    void OnReceiverInit(const ZHeader& header);
    void OnAcknowledge(const ZHeader& header);
    void OnPosition(const ZHeader& header);
    void OnSkip(const ZHeader& header);
    void OnNak(const ZHeader& header);
    void OnFinish(const ZHeader& header);
    void OnAbort(const ZHeader& header);

    void TakeCapabilities(const ZHeader& init);
    void OfferFile();
    void NextFile();
    void StartData(int64_t position);
    void SendBlocks();
    bool SendBlock();
    SubpacketEnd EndFor(bool last, int64_t blockEnd);
    void SendEndOfFile();
    void SendControl(const std::string& frame);

    std::vector<std::unique_ptr<IZModemSource>> m_files;
    size_t m_current = 0;
    std::string m_init;
    const bool m_escapeControls;
    Phase m_phase = Phase::AwaitingInit;
    // From the receiver's ZRINIT.
    bool m_streaming = false;
    int64_t m_window = 0;   // bytes between waits for ZACK; 0: no limit
    size_t m_blockSize = zmodem::kBlockSize;
    // Where the file is, where the current window began, and the block buffer.
    int64_t m_position = 0;
    int64_t m_windowStart = 0;
    int m_blocksSinceAck = 0;
    bool m_awaitingAck = false;
    bool m_lastBlockSent = false;
    std::vector<uint8_t> m_block;
    // The last header (and subpacket) sent outside the data, sent again on ZNAK.
    std::string m_lastControl;
    int m_ticks = 0;
    int m_offeredAt = 0;
    int m_quietTicks = 0;
};
