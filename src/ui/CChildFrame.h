#pragma once
// The window of one session inside the main window: it owns the session document, the
// session's capture and macro recorder, the view that shows it and its "File Transfer Status" window. Its caption is the document's title.
//
// Closing it runs the document's Disconnect with asking; a refusal keeps it open. The view
// goes first, then the document (which stops the connection, serving the I/O thread's calls
// until it has ended), then the capture the terminal wrote into.

#include <QMdiSubWindow>

#include <memory>

class CCapture;
class CMacroRecorder;
class CTransferStatusDialog;
class CVT420Doc;
class CVT420View;
class IUserPrompt;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // `capture` is the one `doc` writes into.
    CChildFrame(std::unique_ptr<CVT420Doc> doc, std::unique_ptr<CCapture> capture, IUserPrompt& prompt,
                QWidget* parent = nullptr);
    ~CChildFrame() override;

    CVT420Doc& Document() { return *m_doc; }
    CVT420View& View() { return *m_view; }
    CCapture& Capture() { return *m_capture; }
    // Records what the session sends while it runs.
    CMacroRecorder& Recorder() { return *m_recorder; }
    CTransferStatusDialog& TransferStatus() { return *m_transferStatus; }

signals:
    // The session has closed; `autoExit`: its "AutoExit" setting asks the program to end
    // with its last session.
    void sessionClosed(bool autoExit);
    // The view's title changed.
    void titleChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<CMacroRecorder> m_recorder;   // outlives the document that records into it
    std::unique_ptr<CVT420Doc> m_doc;
    std::unique_ptr<CCapture> m_capture;
    CVT420View* m_view;
    CTransferStatusDialog* m_transferStatus;   // a child: goes after the document
};
