#pragma once
// The "File Transfer Status" window of one session: protocol, file name, bytes sent or
// received (then "Finished"), file size, a progress bar, the rate and the time left, and
// "Abort Transfer", which cancels the transfer. Shown when a transfer begins and closed when
// it ends, unless it ended with "Error!", which stays until the user closes the window.
//
// Threads: the transfer reports on its own thread; every report is queued to the UI thread
// and dropped once the window has gone. The window lives as long as its session's frame,
// which deletes the session (and so its transfers) first.

#include "session/ITransferWatcher.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>

class QLabel;
class QProgressBar;

class CTransferStatusDialog : public QDialog, public ITransferWatcher {
    Q_OBJECT
public:
    // `abort` runs on the UI thread when "Abort Transfer" is pressed.
    CTransferStatusDialog(std::function<void()> abort, QWidget* parent = nullptr);

    // ITransferWatcher
    void TransferBegun(bool sending) override;
    void FileBegun(std::string_view path, int64_t size) override;
    void Progress(int64_t bytes) override;
    void Status(std::string_view text) override;
    void TransferEnded(ZModemResult result, std::string_view message) override;

    QString BytesText() const;
    QString FileText() const;

private:
    void OnUiThread(std::function<void()> step);
    void ShowBytes(int64_t bytes);

    QLabel* m_protocol;
    QLabel* m_file;
    QLabel* m_bytes;
    QLabel* m_size;
    QLabel* m_rate;
    QProgressBar* m_bar;
    int64_t m_fileSize = -1;
    bool m_aborting = false;
    bool m_statusShown = false;   // a status replaces the byte count until the next file
    bool m_error = false;
    QElapsedTimer m_clock;   // since the file began
};
