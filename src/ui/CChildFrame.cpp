#include "ui/CChildFrame.h"

#include "session/CVT420Doc.h"
#include "session/CCapture.h"
#include "session/CMacroRecorder.h"
#include "ui/CTransferStatusDialog.h"
#include "ui/CVT420View.h"

#include <QCloseEvent>

CChildFrame::CChildFrame(std::unique_ptr<CVT420Doc> doc, std::unique_ptr<CCapture> capture, IUserPrompt& prompt,
                         QWidget* parent)
    : QMdiSubWindow(parent), m_recorder(std::make_unique<CMacroRecorder>()), m_doc(std::move(doc)), m_capture(std::move(capture)),
      m_view(new CVT420View(*m_doc, prompt)),
      m_transferStatus(new CTransferStatusDialog([this] { m_doc->CancelTransfer(); }, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_doc->SetTransferWatcher(m_transferStatus);
    m_doc->SetRecorder(m_recorder.get());
    setWidget(m_view);
    const auto retitle = [this] {
        setWindowTitle(QString::fromStdString(m_doc->Title()));
        emit titleChanged();
    };
    connect(m_view, &CVT420View::titleChanged, this, retitle);
    // Closed from the main loop, after the notification that asked for it has returned.
    connect(m_view, &CVT420View::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
    retitle();
}

CChildFrame::~CChildFrame()
{
    delete m_view;
    m_doc.reset();
    m_capture.reset();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (!m_doc->Disconnect(true)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted())
        emit sessionClosed(m_doc->Settings().GetInt(Setting::AutoExit) != 0);
}
