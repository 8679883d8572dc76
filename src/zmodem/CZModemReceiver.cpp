#include "zmodem/CZModemReceiver.h"

#include "platform/EnumTable.h"
#include "zmodem/ReceivedName.h"
#include "zmodem/ZModemFileInfo.h"

#include <algorithm>

namespace {

constexpr uint8_t kInitFlags = zmodem::kCanFullDuplex | zmodem::kCanOverlapIo | zmodem::kCanCrc32;
constexpr int kQuietTicksBeforeRepeat = 10;
constexpr int kRepeatsBeforeGivingUp = 5;

} // namespace

using R = CZModemReceiver;
const std::array<R::Steps, kFrameTypeCount> CZModemReceiver::kSteps = IndexedTable<kFrameTypeCount, FrameType, R::Steps>({
    {FrameType::ZRQINIT, {&R::OnInitRequest, &R::IgnoreData}},
    {FrameType::ZRINIT, {&R::Ignore, &R::IgnoreData}},
    {FrameType::ZSINIT, {&R::AwaitSubpacket, &R::OnSessionInit}},
    {FrameType::ZACK, {&R::Ignore, &R::IgnoreData}},
    {FrameType::ZFILE, {&R::AwaitSubpacket, &R::OnFileInfo}},
    {FrameType::ZSKIP, {&R::Ignore, &R::IgnoreData}},
    {FrameType::ZNAK, {&R::Ignore, &R::IgnoreData}},
    {FrameType::ZABORT, {&R::OnAbort, &R::IgnoreData}},
    {FrameType::ZFIN, {&R::OnFinish, &R::IgnoreData}},
    {FrameType::ZRPOS, {&R::Ignore, &R::IgnoreData}},
    {FrameType::ZDATA, {&R::OnData, &R::OnFileData}},
    {FrameType::ZEOF, {&R::OnEndOfFile, &R::IgnoreData}},
    {FrameType::ZFERR, {&R::OnAbort, &R::IgnoreData}},
    {FrameType::ZCRC, {&R::Ignore, &R::IgnoreData}},
    {FrameType::ZCHALLENGE, {&R::Ignore, &R::IgnoreData}},
    {FrameType::ZCOMPL, {&R::Ignore, &R::IgnoreData}},
    {FrameType::ZCAN, {&R::OnAbort, &R::IgnoreData}},
    {FrameType::ZFREECNT, {&R::Ignore, &R::IgnoreData}},
    {FrameType::ZCOMMAND, {&R::AwaitSubpacket, &R::OnCommand}},
});

CZModemReceiver::CZModemReceiver(IZModemHost& host, IZModemFileSink& files, bool askEscapedControls)
    : CZModemTransfer(host), m_files(files),
      m_initFlags(static_cast<uint8_t>(kInitFlags | (askEscapedControls ? zmodem::kEscapeControls : 0)))
{
}

void CZModemReceiver::Begin()
{
    Engage();
    SendInit();
}

void CZModemReceiver::HandleHeader(const ZHeader& header)
{
    m_quietTicks = 0;
    m_repeats = 0;
    if (!header.Known())
        return;
    m_header = header;
    (this->*kSteps[header.type].header)(header);
}

void CZModemReceiver::HandleSubpacket(std::span<const uint8_t> data, SubpacketEnd end)
{
    m_quietTicks = 0;
    m_repeats = 0;
    (this->*kSteps[m_header.type].data)(data, end);
}

// A damaged data subpacket is asked for again; a damaged ZFILE or ZSINIT as a whole.
void CZModemReceiver::HandleBadSubpacket()
{
    if (m_header.Is(FrameType::ZDATA) && m_fileOpen)
        RequestPosition();
    else
        SendHex(ZHeader::WithPosition(FrameType::ZNAK, 0));
}

void CZModemReceiver::HandleTick()
{
    if (++m_quietTicks < kQuietTicksBeforeRepeat)
        return;
    m_quietTicks = 0;
    if (++m_repeats > kRepeatsBeforeGivingUp) {
        Fail(ZModemResult::ProtocolError, "The sender stopped answering.");
        return;
    }
    if (m_fileOpen) {
        RequestPosition();
    } else {
        // A frame broken off that long ago will not be completed.
        Decoder().Discard();
        SendInit();
    }
}

void CZModemReceiver::ReleaseFile()
{
    if (m_fileOpen) {
        m_fileOpen = false;
        m_files.Close(false, -1);
    }
}

// A sender starting (again) is answered while no file is open.
void CZModemReceiver::OnInitRequest(const ZHeader&)
{
    if (!m_fileOpen)
        SendInit();
}

// Data for a later position than the file has reached is asked for again from there; data
// from an earlier one (the sender went back twice for one request) is taken from where the
// file is. Data with no file open after a file was taken is the rest of such a repeat.
void CZModemReceiver::OnData(const ZHeader& header)
{
    if (!m_fileOpen && !m_anyFile) {
        Fail(ZModemResult::ProtocolError, "The sender sent data before naming a file.");
        return;
    }
    const int64_t position = header.Position();
    if (!m_fileOpen)
        Decoder().Discard();
    else if (position > m_position)
        RequestPosition();
    else
        m_skip = m_position - position;
}

// A ZEOF at another position was sent before the sender saw a ZRPOS: the request stands.
// One with no file open repeats an end already taken, whose ZRINIT went astray.
void CZModemReceiver::OnEndOfFile(const ZHeader& header)
{
    if (!m_fileOpen) {
        SendInit();
        return;
    }
    if (header.Position() != static_cast<uint32_t>(m_position)) {
        RequestPosition();
        return;
    }
    if (!CloseFile(true))
        return;
    Host().Status("Finished");
    SendInit();
}

void CZModemReceiver::OnFinish(const ZHeader&)
{
    const bool partial = m_fileOpen;
    ReleaseFile();
    SendHex(ZHeader::WithPosition(FrameType::ZFIN, 0));
    if (partial)
        EndAfterTrailer(zmodem::kAfterFinish, ZModemResult::ProtocolError, "The sender ended in the middle of a file.");
    else
        EndAfterTrailer(zmodem::kAfterFinish, ZModemResult::Completed);
}

void CZModemReceiver::OnAbort(const ZHeader& header)
{
    EndAfterTrailer(zmodem::kAfterHexHeader, ZModemResult::PeerCancelled,
                    header.Is(FrameType::ZFERR) ? "The sender could not read its file." : "The sender aborted the transfer.");
}

void CZModemReceiver::OnSessionInit(std::span<const uint8_t>, SubpacketEnd)
{
    Encoder().SetEscapeControls((m_header.Flag(0) & zmodem::kSenderEscapeControls) != 0);
    SendHex(ZHeader::WithPosition(FrameType::ZACK, 0));
}

void CZModemReceiver::OnFileInfo(std::span<const uint8_t> data, SubpacketEnd)
{
    const ZModemFileInfo info = ParseFileInfo(data);
    const std::string name = ReceivedName(info.name);
    if (m_fileOpen && !CloseFile(false))
        return;
    if (!m_files.Create(name)) {
        FileFailed();
        return;
    }
    m_fileOpen = true;
    m_anyFile = true;
    m_position = 0;
    m_skip = 0;
    m_modified = info.modified;
    BeginFile(name, info.size);
    RequestPosition();
}

void CZModemReceiver::OnFileData(std::span<const uint8_t> data, SubpacketEnd end)
{
    const size_t stored = static_cast<size_t>(std::min<int64_t>(m_skip, static_cast<int64_t>(data.size())));
    m_skip -= static_cast<int64_t>(stored);
    data = data.subspan(stored);
    if (!m_files.Write(data)) {
        FileFailed();
        return;
    }
    m_position += static_cast<int64_t>(data.size());
    NoteProgress(m_position);
    // ZCRCW waits for the data to be stored: the sender may not overlap.
    if (end == SubpacketEnd::ZCRCW && !m_files.Flush()) {
        FileFailed();
        return;
    }
    if (RuleFor(end).acknowledge)
        SendHex(ZHeader::WithPosition(FrameType::ZACK, static_cast<uint32_t>(m_position)));
}

// Commands are never run; the sender is told it is done.
void CZModemReceiver::OnCommand(std::span<const uint8_t>, SubpacketEnd)
{
    SendHex(ZHeader::WithPosition(FrameType::ZCOMPL, 0));
}

void CZModemReceiver::SendInit()
{
    SendHex(ZHeader::WithFlags(FrameType::ZRINIT, m_initFlags));
}

// Data is taken again from the position the file has reached; what arrives before the
// sender's ZDATA header for it is dropped.
void CZModemReceiver::RequestPosition()
{
    SendHex(ZHeader::WithPosition(FrameType::ZRPOS, static_cast<uint32_t>(m_position)));
    Decoder().Discard();
}

bool CZModemReceiver::CloseFile(bool complete)
{
    m_fileOpen = false;
    if (m_files.Close(complete, complete ? m_modified : -1))
        return true;
    FileFailed();
    return false;
}

void CZModemReceiver::FileFailed()
{
    SendHex(ZHeader::WithPosition(FrameType::ZFERR, 0));
    Fail(ZModemResult::FileError, m_files.Error());
}
