#pragma once
// The run command's view of the session's file transfers, on standard error: each file that
// went across ("received PATH (N bytes)" or "sent NAME (N bytes)"), a progress line while
// stderr is a terminal, and at each transfer's end a summary line. Keeps the results for the
// exit status.
//
// Threads: the transfer's thread reports; the main thread asks, under the same lock.

#include "session/ITransferWatcher.h"

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

class CTransferReport : public ITransferWatcher {
public:
    // Writes to `out`; the progress line only with `progressLine`.
    CTransferReport(std::ostream& out, bool progressLine) : m_out(out), m_progressLine(progressLine) {}

    void TransferBegun(bool sending) override;
    void FileBegun(std::string_view path, int64_t size) override;
    void Progress(int64_t bytes) override;
    void Status(std::string_view text) override;
    void TransferEnded(ZModemResult result, std::string_view message) override;

    // Transfers that ended without every file going across.
    int Failures() const;

private:
    void EndProgressLine();

    std::ostream& m_out;
    const bool m_progressLine;
    mutable std::mutex m_mutex;   // guards everything below and the writes to m_out
    bool m_sending = false;
    std::string m_path;      // of the current file
    int64_t m_size = -1;
    int64_t m_bytes = 0;
    int m_files = 0;         // files of this transfer that went across
    int64_t m_total = 0;     // their bytes
    bool m_lineOpen = false;
    int m_failures = 0;
};
