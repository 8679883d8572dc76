/*
 * Runs the sending side of a ZModem transfer. Begin sends the owner's init bytes and a ZRQINIT;
 * each incoming known header is routed through kSteps, and m_phase moves from AwaitingInit to
 * FileOffered, Sending and EndSent for each file, then to FinishSent once ZFIN goes out. File
 * bytes pass from IZModemSource::ReadAt through m_block into subpackets: a streaming receiver gets
 * bursts that OutputDrained continues, any other receiver gets one block per ZACK. Control frames
 * are kept in m_lastControl so a ZNAK or a repeated ZRINIT can resend them, and m_ticks times
 * repeated offers and the quiet end after ZFIN.
 */
#include "zmodem/CZModemSender.h"

#include "platform/EnumTable.h"
#include "zmodem/ZModemFileInfo.h"

#include <algorithm>

namespace {

// Both flags must be set for TakeCapabilities to choose streaming.
constexpr uint8_t kStreamFlags = zmodem::kCanFullDuplex | zmodem::kCanOverlapIo;
// A ZCRCQ among this many streamed blocks.
constexpr int kBlocksPerAck = 8;
// File bytes sent for each report that the output has drained.
constexpr int64_t kBurstBytes = 32 * 1024;
// A ZRINIT this soon after a ZFILE answers something sent before it, not the ZFILE.
constexpr int kTicksBeforeOfferAgain = 2;
// Ticks with no header after ZFIN before the transfer counts as completed.
constexpr int kQuietTicksAfterFinish = 10;

// The largest block a streaming receiver with this buffer takes (0: no limit).
size_t BlockSizeFor(int64_t buffer)
{
    if (buffer == 0)
        return zmodem::kMaxSubpacket;
    // Rounds down to whole blocks, then clamps: a buffer of two and a half blocks gives two, and
    // one under a block gives one block.
    const auto whole = static_cast<size_t>(buffer) / zmodem::kBlockSize * zmodem::kBlockSize;
    return std::clamp(whole, zmodem::kBlockSize, zmodem::kMaxSubpacket);
}

} // namespace

using S = CZModemSender;
// Types the sender never expects map to Ignore; HandleHeader indexes this only for known types.
const std::array<S::Step, kFrameTypeCount> CZModemSender::kSteps = IndexedTable<kFrameTypeCount, FrameType, S::Step>({
    {FrameType::ZRQINIT, &S::Ignore},
    {FrameType::ZRINIT, &S::OnReceiverInit},
    {FrameType::ZSINIT, &S::Ignore},
    {FrameType::ZACK, &S::OnAcknowledge},
    {FrameType::ZFILE, &S::Ignore},
    {FrameType::ZSKIP, &S::OnSkip},
    {FrameType::ZNAK, &S::OnNak},
    {FrameType::ZABORT, &S::OnAbort},
    {FrameType::ZFIN, &S::OnFinish},
    {FrameType::ZRPOS, &S::OnPosition},
    {FrameType::ZDATA, &S::Ignore},
    {FrameType::ZEOF, &S::Ignore},
    {FrameType::ZFERR, &S::OnAbort},
    {FrameType::ZCRC, &S::Ignore},
    {FrameType::ZCHALLENGE, &S::Ignore},
    {FrameType::ZCOMPL, &S::Ignore},
    {FrameType::ZCAN, &S::OnAbort},
    {FrameType::ZFREECNT, &S::Ignore},
    {FrameType::ZCOMMAND, &S::Ignore},
});

// m_block gets the largest size m_blockSize can take, since BlockSizeFor clamps to kMaxSubpacket.
CZModemSender::CZModemSender(IZModemHost& host, std::vector<std::unique_ptr<IZModemSource>> files, std::string initBytes,
                             bool escapeControls)
    : CZModemTransfer(host), m_files(std::move(files)), m_init(std::move(initBytes)),
      m_escapeControls(escapeControls), m_block(zmodem::kMaxSubpacket)
{
}

void CZModemSender::Begin()
{
    // The init bytes go raw and are not kept; the ZRQINIT goes through SendControl so a ZNAK
    // repeats it.
    SendRaw(m_init);
    std::string request;
    Encoder().AppendHexHeader(request, ZHeader::WithPosition(FrameType::ZRQINIT, 0));
    SendControl(request);
}

void CZModemSender::OutputDrained()
{
    // Only streaming sends bursts here; a non-streaming sender advances only on ZACK.
    if (!Ended() && m_phase == Phase::Sending && m_streaming)
        SendBlocks();
    FinishCall();
}

void CZModemSender::HandleHeader(const ZHeader& header)
{
    // Any header resets the quiet count, so FinishSent ends only after ten ticks in a row without
    // one.
    m_quietTicks = 0;
    if (header.Known())
        (this->*kSteps[header.type])(header);
}

void CZModemSender::HandleTick()
{
    ++m_ticks;
    if (m_phase == Phase::FinishSent && ++m_quietTicks >= kQuietTicksAfterFinish)
        End(ZModemResult::Completed);
}

// The first ZRINIT starts the files; one after a ZEOF takes the file and asks for the next.
void CZModemSender::OnReceiverInit(const ZHeader& header)
{
    switch (m_phase) {
    case Phase::AwaitingInit:
        Engage();
        TakeCapabilities(header);
        OfferFile();
        break;
    case Phase::FileOffered:
        // A ZRINIT soon after the offer answers an earlier frame: offered at tick 7, one at tick 8
        // is ignored and one at tick 9 offers again.
        if (m_ticks - m_offeredAt >= kTicksBeforeOfferAgain)
            OfferFile();
        break;
    case Phase::EndSent:
        Host().Status("Finished");
        NextFile();
        break;
    case Phase::FinishSent:
        // A ZRINIT after ZFIN means the ZFIN was lost, so it is sent again.
        SendRaw(m_lastControl);
        break;
    case Phase::Sending:
        break;
    }
}

void CZModemSender::OnAcknowledge(const ZHeader&)
{
    if (m_phase != Phase::Sending || !m_awaitingAck)
        return;
    m_awaitingAck = false;
    // After the ZACK, a finished file gets ZEOF; a streaming sender starts a new ZDATA at its
    // position, which also restarts the window; otherwise the next block goes.
    if (m_lastBlockSent)
        SendEndOfFile();
    else if (m_streaming)
        StartData(m_position);
    else
        SendBlocks();
}

// The answer to ZFILE, or, later, a request to go back after an error on the line.
void CZModemSender::OnPosition(const ZHeader& header)
{
    if (m_phase == Phase::AwaitingInit || m_phase == Phase::FinishSent)
        return;
    // A ZRPOS outside FileOffered is an error on the line; m_blockSize is set nowhere else after
    // TakeCapabilities, so it stays at kBlockSize for the files that follow.
    if (m_phase != Phase::FileOffered)
        m_blockSize = zmodem::kBlockSize;
    StartData(header.Position());
}

void CZModemSender::OnSkip(const ZHeader&)
{
    if (m_phase == Phase::FileOffered || m_phase == Phase::Sending || m_phase == Phase::EndSent)
        NextFile();
}

void CZModemSender::OnNak(const ZHeader&)
{
    // During Sending a ZNAK is ignored; otherwise the last control frame (ZRQINIT, ZFILE offer,
    // ZEOF or ZFIN) goes again.
    if (m_phase != Phase::Sending)
        SendRaw(m_lastControl);
}

void CZModemSender::OnFinish(const ZHeader&)
{
    SendRaw(zmodem::kEndOfSession);
    // A ZFIN before ours was sent ends the transfer as a protocol error.
    if (m_phase == Phase::FinishSent)
        EndAfterTrailer(zmodem::kAfterHexHeader, ZModemResult::Completed);
    else
        EndAfterTrailer(zmodem::kAfterHexHeader, ZModemResult::ProtocolError,
                        "The receiver ended the transfer before every file was sent.");
}

void CZModemSender::OnAbort(const ZHeader& header)
{
    EndAfterTrailer(zmodem::kAfterHexHeader, ZModemResult::PeerCancelled,
                    header.Is(FrameType::ZFERR) ? "The receiver could not store the file." : "The receiver aborted the transfer.");
}

void CZModemSender::TakeCapabilities(const ZHeader& init)
{
    const uint8_t flags = init.Flag(0);
    m_streaming = (flags & kStreamFlags) == kStreamFlags;
    Encoder().SetCrc32((flags & zmodem::kCanCrc32) != 0);
    // Escaped if the owner asked for it or the receiver did.
    Encoder().SetEscapeControls(m_escapeControls || (flags & zmodem::kEscapeControls) != 0);
    // The receiver's buffer size, low byte first: data[0]=0x00, data[1]=0x04 gives 1024; 0 means
    // no limit.
    m_window = init.data[0] | init.data[1] << 8;
    m_blockSize = m_streaming ? BlockSizeFor(m_window) : zmodem::kBlockSize;
}

void CZModemSender::OfferFile()
{
    std::string offer;
    // With no file left the session is closed with ZFIN.
    if (m_current >= m_files.size()) {
        Encoder().AppendHexHeader(offer, ZHeader::WithPosition(FrameType::ZFIN, 0));
        SendControl(offer);
        m_phase = Phase::FinishSent;
        return;
    }
    const IZModemSource& file = *m_files[m_current];
    BeginFile(file.Name(), file.Size());
    const std::string info = FormatFileInfo({file.Name(), file.Size(), file.Modified()});
    // Header and subpacket form one control frame, so a resend repeats both.
    Encoder().AppendBinaryHeader(offer, ZHeader::WithFlags(FrameType::ZFILE, 0, zmodem::kReplaceExisting));
    Encoder().AppendSubpacket(offer, {reinterpret_cast<const uint8_t*>(info.data()), info.size()}, SubpacketEnd::ZCRCW);
    SendControl(offer);
    m_phase = Phase::FileOffered;
    m_offeredAt = m_ticks;
}

void CZModemSender::NextFile()
{
    ++m_current;
    OfferFile();
}

void CZModemSender::StartData(int64_t position)
{
    const int64_t size = m_files[m_current]->Size();
    // A position at or past the end, as when the receiver already holds the whole file, goes
    // straight to ZEOF.
    if (position >= size) {
        m_position = size;
        SendEndOfFile();
        return;
    }
    m_phase = Phase::Sending;
    m_position = position;
    // EndFor measures the receiver's window from here.
    m_windowStart = position;
    m_blocksSinceAck = 0;
    m_awaitingAck = false;
    m_lastBlockSent = false;
    NoteProgress(position);
    SendBinary(ZHeader::WithPosition(FrameType::ZDATA, static_cast<uint32_t>(position)));
    SendBlocks();
}

// A burst when streaming, else the one block that then waits for its ZACK.
void CZModemSender::SendBlocks()
{
    const int64_t burstEnd = m_position + kBurstBytes;
    // The loop stops when the phase changes, a ZACK is awaited, SendBlock refuses, the receiver
    // does not stream, or the burst is done: from position 0 it stops at the first block ending at
    // or past 32768.
    while (m_phase == Phase::Sending && !m_awaitingAck && SendBlock() && m_streaming && m_position < burstEnd) {
    }
}

// Sends the block at the position; false once no block may follow it now.
bool CZModemSender::SendBlock()
{
    IZModemSource& file = *m_files[m_current];
    const ptrdiff_t got = file.ReadAt(m_position, std::span<uint8_t>(m_block.data(), m_blockSize));
    if (got < 0) {
        SendHex(ZHeader::WithPosition(FrameType::ZFERR, 0));
        Fail(ZModemResult::FileError, file.Error());
        return false;
    }
    const int64_t blockEnd = m_position + got;
    // A short read or reaching the size marks the file's last block.
    const bool last = static_cast<size_t>(got) < m_blockSize || blockEnd >= file.Size();
    const SubpacketEnd end = EndFor(last, blockEnd);
    SendSubpacket(std::span<const uint8_t>(m_block.data(), static_cast<size_t>(got)), end);
    m_position = blockEnd;
    NoteProgress(m_position);
    m_lastBlockSent = last;
    // A streaming sender follows the last block with ZEOF at once, without waiting for a ZACK.
    if (last && m_streaming) {
        SendEndOfFile();
        return false;
    }
    // Streaming waits only on ZCRCW; a non-streaming sender waits on every end that asks for an
    // acknowledgement.
    m_awaitingAck = RuleFor(end).acknowledge && (end == SubpacketEnd::ZCRCW || !m_streaming);
    return !m_awaitingAck;
}

SubpacketEnd CZModemSender::EndFor(bool last, int64_t blockEnd)
{
    // Without streaming, every block asks for a ZACK and the last one ends with ZCRCW.
    if (!m_streaming)
        return last ? SubpacketEnd::ZCRCW : SubpacketEnd::ZCRCQ;
    if (last)
        return SubpacketEnd::ZCRCE;
    // With a 4096-byte window starting at 0, the block ending at 4096 gets ZCRCW and its ZACK
    // reopens the window.
    if (m_window > 0 && blockEnd - m_windowStart >= m_window)
        return SubpacketEnd::ZCRCW;
    // Every eighth block since StartData gets ZCRCQ, the rest ZCRCG.
    return ++m_blocksSinceAck % kBlocksPerAck == 0 ? SubpacketEnd::ZCRCQ : SubpacketEnd::ZCRCG;
}

void CZModemSender::SendEndOfFile()
{
    std::string end;
    Encoder().AppendHexHeader(end, ZHeader::WithPosition(FrameType::ZEOF, static_cast<uint32_t>(m_position)));
    SendControl(end);
    // A ZRINIT now moves to the next file; a ZRPOS goes back into the data.
    m_phase = Phase::EndSent;
}

void CZModemSender::SendControl(const std::string& frame)
{
    // Kept so a ZNAK or repeated ZRINIT can resend it.
    m_lastControl = frame;
    SendRaw(frame);
}
