#pragma once
// The receiving side of ZModem: started by the receive command or by the terminal when the
// host begins a send (the terminal has then already taken "**", CAN, "B00" of the host's
// ZRQINIT; the rest of that header is ignored as noise). It asks for CRC-32 and, unless the
// owner knows the line carries every byte unchanged, for escaped control characters; declares that it takes a continuous stream, and stores each file the
// host sends through an IZModemFileSink under a name confined to one folder entry.
//
// Errors on the line are mended, not fatal: a header with a bad CRC is ignored; a data
// subpacket with a bad CRC, or longer than the buffer, is answered with ZRPOS at the last
// good position and what follows is dropped until the sender resumes there (or earlier: what
// the file already holds is skipped). When the sender goes quiet for 10 ticks, the request
// is sent again (ZRPOS for the file's position, else ZRINIT); after the fifth time without
// an answer the transfer fails. Data before any file, or a file that cannot be created or
// written, fails the transfer ("Error!"); what was written is kept.
//
// Threads: as CZModemTransfer.

#include "zmodem/CZModemTransfer.h"
#include "zmodem/IZModemFileSink.h"

#include <array>

class CZModemReceiver : public CZModemTransfer {
public:
    CZModemReceiver(IZModemHost& host, IZModemFileSink& files, bool askEscapedControls = true);

private:
    // Sends ZRINIT.
    void Begin() override;
    using HeaderStep = void (CZModemReceiver::*)(const ZHeader&);
    using DataStep = void (CZModemReceiver::*)(std::span<const uint8_t>, SubpacketEnd);
    // What a frame type does as a header, and with the subpackets that follow it.
    struct Steps {
        HeaderStep header;
        DataStep data;
    };
    static const std::array<Steps, kFrameTypeCount> kSteps;

    void HandleHeader(const ZHeader& header) override;
    void HandleSubpacket(std::span<const uint8_t> data, SubpacketEnd end) override;
    void HandleBadSubpacket() override;
    void HandleTick() override;
    void ReleaseFile() override;

    void Ignore(const ZHeader&) {}
    void AwaitSubpacket(const ZHeader&) {}
    void OnInitRequest(const ZHeader& header);
    void OnData(const ZHeader& header);
    void OnEndOfFile(const ZHeader& header);
    void OnFinish(const ZHeader& header);
    void OnAbort(const ZHeader& header);

    void IgnoreData(std::span<const uint8_t>, SubpacketEnd) {}
    void OnSessionInit(std::span<const uint8_t> data, SubpacketEnd end);
    void OnFileInfo(std::span<const uint8_t> data, SubpacketEnd end);
    void OnFileData(std::span<const uint8_t> data, SubpacketEnd end);
    void OnCommand(std::span<const uint8_t> data, SubpacketEnd end);

    void SendInit();
    void RequestPosition();
    bool CloseFile(bool complete);
    void FileFailed();

    IZModemFileSink& m_files;
    const uint8_t m_initFlags;   // of ZRINIT
    bool m_fileOpen = false;
    bool m_anyFile = false;
    int64_t m_position = 0;
    // Bytes of the data that follows which the file already holds.
    int64_t m_skip = 0;
    int64_t m_modified = -1;
    // The header the current subpackets belong to.
    ZHeader m_header;
    int m_quietTicks = 0;
    int m_repeats = 0;
};
