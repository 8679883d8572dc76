/*
 * Every public call (Start, Receive, Tick, Cancel) ends with FinishCall, which hands the output
 * gathered during the call to the host in one SendToHost and then reports progress. Received bytes
 * take one of three paths: matching the awaited trailer, showing text byte by byte until Engage,
 * or the decoder, whose callbacks reach the protocol steps. Once StopPeer has run, those callbacks
 * are dropped except for answers to the abort, and the ticks count down to the end.
 */
#include "zmodem/CZModemTransfer.h"

namespace {

// The most ticks a stop waits after sending the abort string; the quiet count is reset by any byte
// that Receive takes.
constexpr int kStopTicks = 60;
constexpr int kQuietTicksToStop = 2;
// Room for a burst of blocks without growing.
constexpr size_t kOutputReserve = 96 * 1024;

// Headers that end a stop: the other side's finish, or any of its aborts.
bool AnswersStop(const ZHeader& header)
{
    return header.Is(FrameType::ZFIN) || header.Is(FrameType::ZABORT) || header.Is(FrameType::ZFERR) ||
           header.Is(FrameType::ZCAN);
}

} // namespace

CZModemTransfer::CZModemTransfer(IZModemHost& host) : m_host(host)
{
    m_output.reserve(kOutputReserve);
}

void CZModemTransfer::Start()
{
    Begin();
    FinishCall();
}

size_t CZModemTransfer::Receive(std::span<const uint8_t> bytes)
{
    size_t taken = 0;
    // The path is chosen again each turn because a callback inside Put can switch it partway
    // through the span, through Engage, EndAfterTrailer or End.
    while (taken < bytes.size() && !m_ended) {
        const std::span<const uint8_t> rest = bytes.subspan(taken);
        if (m_awaitingTrailer)
            taken += TakeTrailer(rest);
        else if (!m_engaged)
            taken += TakeShowingText(rest);
        else
            taken += m_decoder.Put(rest);
    }
    if (taken > 0)
        m_quietTicks = 0;
    FinishCall();
    return taken;
}

void CZModemTransfer::Tick()
{
    if (m_ended)
        return;
    // While a trailer is awaited, a whole tick with no other byte is enough to end.
    if (m_awaitingTrailer)
        End(m_trailerEnding.result, m_trailerEnding.message);
    else if (!m_stopping)
        HandleTick();
    else if (StopWaitOver())
        End(m_stopEnding.result, m_stopEnding.message);
    FinishCall();
}

// One more tick of waiting for the other side to stop: is it enough?
bool CZModemTransfer::StopWaitOver()
{
    --m_ticksLeft;
    ++m_quietTicks;
    // Example: with bytes still arriving, the quiet count never reaches 2, so the stop ends on the
    // 60th tick; two ticks in a row with nothing taken end it sooner.
    return m_ticksLeft <= 0 || m_quietTicks >= kQuietTicksToStop;
}

void CZModemTransfer::Cancel()
{
    // A second cancel, or one made while already stopping, does nothing; during a trailer the
    // pending end happens at once, with its own result.
    if (m_ended || m_stopping)
        return;
    if (m_awaitingTrailer)
        End(m_trailerEnding.result, m_trailerEnding.message);
    else
        StopPeer("Aborting ...", {ZModemResult::Cancelled, {}});
    FinishCall();
}

void CZModemTransfer::Fail(ZModemResult result, std::string message)
{
    // No FinishCall here; the abort string goes out at the end of the public call that led to the
    // failure.
    if (!m_ended && !m_stopping)
        StopPeer("Error!", {result, std::move(message)});
}

void CZModemTransfer::StopPeer(std::string_view status, Ending ending)
{
    SendRaw(zmodem::kAbortString);
    m_host.Status(status);
    // The file is closed before the wait, keeping what it holds, so it is not held open for up to
    // 60 ticks.
    ReleaseFile();
    m_stopping = true;
    m_stopEnding = std::move(ending);
    m_ticksLeft = kStopTicks;
    m_quietTicks = 0;
}

void CZModemTransfer::End(ZModemResult result, std::string message)
{
    // End runs only once; the output is flushed before Ended, so the host gets the last bytes
    // before it learns that the transfer is over.
    if (m_ended)
        return;
    m_ended = true;
    m_result = result;
    m_awaitingTrailer = false;
    m_decoder.Stop();
    ReleaseFile();
    FinishCall();
    m_host.Ended(result, message);
}

void CZModemTransfer::EndAfterTrailer(std::string_view trailer, ZModemResult result, std::string message)
{
    // Receive checks this flag before the decoder, so from the next byte on the trailer matching
    // takes over.
    m_awaitingTrailer = true;
    m_trailer = trailer;
    m_trailerEnding = {result, std::move(message)};
    m_decoder.Stop();
}

void CZModemTransfer::BeginFile(std::string_view name, int64_t size)
{
    // The previous file's last progress is reported before FileBegun, and the shown value is reset
    // to -1 so the new file's 0 is reported at the end of the call. Example: a file at 5000 with
    // 4000 shown reports 5000, then the new file, then 0.
    ReportProgress();
    m_host.FileBegun(name, size);
    m_shownProgress = -1;
    m_progress = 0;
}

void CZModemTransfer::SendHex(const ZHeader& header)
{
    m_encoder.AppendHexHeader(m_output, header);
}

void CZModemTransfer::SendBinary(const ZHeader& header)
{
    m_encoder.AppendBinaryHeader(m_output, header);
}

void CZModemTransfer::SendSubpacket(std::span<const uint8_t> data, SubpacketEnd end)
{
    m_encoder.AppendSubpacket(m_output, data, end);
}

void CZModemTransfer::SendRaw(std::string_view bytes)
{
    m_output += bytes;
}

void CZModemTransfer::OnHeader(const ZHeader& header)
{
    // While stopping, only an answer to the abort matters; after it, the header bytes the host
    // still sends are awaited as a trailer.
    if (!m_stopping)
        HandleHeader(header);
    else if (AnswersStop(header))
        EndAfterTrailer(zmodem::kAfterHexHeader, m_stopEnding.result, m_stopEnding.message);
}

void CZModemTransfer::OnSubpacket(std::span<const uint8_t> data, SubpacketEnd end)
{
    if (!m_stopping)
        HandleSubpacket(data, end);
}

void CZModemTransfer::OnBadSubpacket()
{
    if (!m_stopping)
        HandleBadSubpacket();
}

// The rest of the other side's abort string is taken with it.
void CZModemTransfer::OnCancelRun()
{
    // A run of CAN while stopping answers this side's abort and keeps the stop's result; otherwise
    // the other side started the cancel.
    if (m_stopping)
        EndAfterTrailer(zmodem::kAfterCancelRun, m_stopEnding.result, m_stopEnding.message);
    else
        EndAfterTrailer(zmodem::kAfterCancelRun, ZModemResult::PeerCancelled, "The other side cancelled the transfer.");
}

// Bytes of the trailer are taken; the first other byte ends the transfer and is left for the
// terminal.
size_t CZModemTransfer::TakeTrailer(std::span<const uint8_t> bytes)
{
    size_t taken = 0;
    for (; taken < bytes.size(); ++taken) {
        // Each byte must be found in what is left of the trailer, and everything up to it is
        // dropped, so bytes may be skipped but not repeated. Example: with the trailer ABC, the
        // bytes A then C use it up, while A then A ends at the second A, which is left for the
        // terminal.
        const size_t at = m_trailer.find(static_cast<char>(bytes[taken]));
        if (at == std::string_view::npos)
            break;
        m_trailer.remove_prefix(at + 1);
    }
    if (m_trailer.empty() || taken < bytes.size())
        End(m_trailerEnding.result, m_trailerEnding.message);
    return taken;
}

// Byte by byte until the protocol starts: what the decoder takes in while idle is text.
size_t CZModemTransfer::TakeShowingText(std::span<const uint8_t> bytes)
{
    size_t taken = 0;
    size_t textStart = 0;
    // One byte at a time, so the exact byte at which the decoder leaves idle is known.
    while (taken < bytes.size() && !m_engaged && !m_ended && !m_awaitingTrailer) {
        const bool wasIdle = m_decoder.Idle();
        m_decoder.Put(bytes.subspan(taken, 1));
        // Text runs up to just before a byte that starts or continues a frame; a byte that leaves
        // the decoder idle stays in the text.
        if (!wasIdle || !m_decoder.Idle()) {
            // The ZPAD bytes before a header's ZDLE belong to the header.
            size_t textEnd = taken;
            while (textEnd > textStart && bytes[textEnd - 1] == zmodem::kZpad)
                --textEnd;
            // Example: x, y, two ZPAD, then a byte that starts a header: only "xy" is shown.
            ShowText(bytes, textStart, textEnd);
            textStart = taken + 1;
        }
        ++taken;
    }
    // Whatever text run is still open when the loop stops (end of the span, Engage or the end of
    // the transfer) is shown before returning.
    ShowText(bytes, textStart, taken);
    return taken;
}

void CZModemTransfer::ShowText(std::span<const uint8_t> bytes, size_t from, size_t to)
{
    if (to > from)
        m_host.ShowHostText(std::string_view(reinterpret_cast<const char*>(bytes.data() + from), to - from));
}

void CZModemTransfer::ReportProgress()
{
    // -1 means there is nothing to report yet, and an unchanged value is not sent twice.
    if (m_progress >= 0 && m_progress != m_shownProgress) {
        m_shownProgress = m_progress;
        m_host.Progress(m_progress);
    }
}

void CZModemTransfer::FinishCall()
{
    if (!m_output.empty()) {
        m_host.SendToHost(m_output);
        m_output.clear();
    }
    ReportProgress();
}
