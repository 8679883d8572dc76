#pragma once
// Runs the dispatcher's queued work from Qt's event loop: a socket notifier watches the
// dispatcher's handle and runs what is queued.
//
// Inside a nested event loop (a modal dialog, a menu) only the blocking calls of other
// threads run, so that they never wait for the dialog; posted calls (connection state
// changes, which may close windows) wait until the main loop runs again, as the dispatcher's
// own Wait keeps them. While only posted calls wait, the notifier rests and looks again
// after a short pause, so that a nested loop does not spin.

#include "platform/CEvent.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

class CUiDispatcher;

class CDispatcherPump : public QObject {
    Q_OBJECT
public:
    // How long the notifier rests while posted calls wait for the main loop.
    static constexpr int kRestMilliseconds = 20;

    // Created on the UI thread; `dispatcher` outlives the pump.
    explicit CDispatcherPump(CUiDispatcher& dispatcher, QObject* parent = nullptr);

private:
    void Run();

    CUiDispatcher& m_dispatcher;
    QSocketNotifier m_notifier;
    QTimer m_rest;
    CEvent m_never{CEvent::Mode::Manual};   // waiting for it with no time serves only the calls
};
