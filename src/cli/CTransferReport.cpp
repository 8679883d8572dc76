#include "cli/CTransferReport.h"

namespace {

std::string_view ResultName(ZModemResult result)
{
    constexpr std::string_view kNames[] = {"completed", "cancelled", "cancelled by the host", "file error",
                                           "protocol error"};
    return kNames[static_cast<size_t>(result)];
}

} // namespace

void CTransferReport::TransferBegun(bool sending)
{
    std::lock_guard lock(m_mutex);
    m_sending = sending;
    m_files = 0;
    m_total = 0;
    m_path.clear();
}

void CTransferReport::FileBegun(std::string_view path, int64_t size)
{
    std::lock_guard lock(m_mutex);
    m_path = path;
    m_size = size;
    m_bytes = 0;
}

void CTransferReport::Progress(int64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_bytes = bytes;
    if (!m_progressLine)
        return;
    m_out << "\r" << m_path << ": " << bytes;
    if (m_size >= 0)
        m_out << " of " << m_size;
    m_out << " bytes" << std::flush;
    m_lineOpen = true;
}

// "Finished" ends a file that went across whole.
void CTransferReport::Status(std::string_view text)
{
    std::lock_guard lock(m_mutex);
    if (text != "Finished" || m_path.empty())
        return;
    if (m_size >= 0)
        m_bytes = m_size;
    EndProgressLine();
    m_out << (m_sending ? "sent " : "received ") << m_path << " (" << m_bytes << " bytes)\n" << std::flush;
    ++m_files;
    m_total += m_bytes;
    m_path.clear();
}

void CTransferReport::TransferEnded(ZModemResult result, std::string_view message)
{
    std::lock_guard lock(m_mutex);
    EndProgressLine();
    m_out << "ZModem " << (m_sending ? "send" : "receive") << ": " << m_files << (m_files == 1 ? " file, " : " files, ")
          << m_total << " bytes, " << ResultName(result);
    if (!message.empty())
        m_out << ": " << message;
    m_out << "\n" << std::flush;
    if (result != ZModemResult::Completed)
        ++m_failures;
}

int CTransferReport::Failures() const
{
    std::lock_guard lock(m_mutex);
    return m_failures;
}

void CTransferReport::EndProgressLine()
{
    if (m_lineOpen)
        m_out << "\n";
    m_lineOpen = false;
}
