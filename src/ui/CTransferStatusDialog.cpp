#include "ui/CTransferStatusDialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

CTransferStatusDialog::CTransferStatusDialog(std::function<void()> abort, QWidget* parent)
    : QDialog(parent), m_protocol(new QLabel("ZModem")), m_file(new QLabel), m_bytes(new QLabel),
      m_size(new QLabel), m_rate(new QLabel), m_bar(new QProgressBar)
{
    setWindowTitle("File Transfer Status");
    auto* form = new QFormLayout;
    form->addRow("Transfer Protocol:", m_protocol);
    form->addRow("File Tranfering:", m_file);
    form->addRow("Bytes Transfered:", m_bytes);
    form->addRow("File Size (Bytes):", m_size);
    auto* abortButton = new QPushButton("Abort Transfer");
    connect(abortButton, &QPushButton::clicked, this, [abort = std::move(abort)] { abort(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_bar);
    layout->addWidget(m_rate);
    layout->addWidget(abortButton);
}

// Queued with the window as context: dropped if the window goes first.
void CTransferStatusDialog::OnUiThread(std::function<void()> step)
{
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void CTransferStatusDialog::TransferBegun(bool)
{
    OnUiThread([this] {
        m_aborting = false;
        m_statusShown = false;
        m_error = false;
        m_file->clear();
        m_bytes->clear();
        m_size->clear();
        m_rate->clear();
        m_bar->setValue(0);
        show();
    });
}

void CTransferStatusDialog::FileBegun(std::string_view path, int64_t size)
{
    const QString name = QString::fromStdString(std::string(path.substr(path.find_last_of('/') + 1)));
    OnUiThread([this, name, size] {
        m_fileSize = size;
        m_statusShown = m_aborting;
        m_clock.start();
        m_file->setText(name);
        m_size->setText(size >= 0 ? QString::number(size) : QString());
        m_bar->setRange(0, 1000);
        ShowBytes(0);
    });
}

void CTransferStatusDialog::Progress(int64_t bytes)
{
    OnUiThread([this, bytes] { ShowBytes(bytes); });
}

// A status stays until the next file; once aborting, no other progress text is shown.
void CTransferStatusDialog::Status(std::string_view text)
{
    const QString status = QString::fromStdString(std::string(text));
    OnUiThread([this, status] {
        if (m_aborting)
            return;
        m_statusShown = true;
        m_aborting = status == "Aborting ...";
        m_error = m_error || status == "Error!";
        m_bytes->setText(status);
        if (status == "Finished")
            m_bar->setValue(m_bar->maximum());
    });
}

void CTransferStatusDialog::TransferEnded(ZModemResult, std::string_view)
{
    OnUiThread([this] {
        if (!m_error)
            hide();
    });
}

void CTransferStatusDialog::ShowBytes(int64_t bytes)
{
    if (m_statusShown)
        return;
    m_bytes->setText(QString::number(bytes));
    if (m_fileSize > 0)
        m_bar->setValue(static_cast<int>(bytes * 1000 / m_fileSize));
    const double seconds = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0;
    if (seconds <= 0 || bytes <= 0)
        return;
    const double rate = bytes / seconds;
    QString text = QString("%1 bytes/s").arg(static_cast<qint64>(rate));
    if (m_fileSize > bytes)
        text += QString(", %1 s left").arg(static_cast<qint64>((m_fileSize - bytes) / rate));
    m_rate->setText(text);
}

QString CTransferStatusDialog::BytesText() const
{
    return m_bytes->text();
}

QString CTransferStatusDialog::FileText() const
{
    return m_file->text();
}
