#pragma once
// What a session document tells each of its views. Called on the UI thread: the I/O
// thread's notifications reach it through CUiDispatcher::Call, the connection state is
// posted.

#include "transport/TransportState.h"

#include <cstdint>

class IDocView {
public:
    virtual ~IDocView() = default;

    // After each block of received bytes: the whole screen and history changed, or the rows
    // first..last of the page (the status line is row "Lines"); then the cursor.
    virtual void HistoryChanged() {}
    virtual void RepaintRows(int /*first*/, int /*last*/) {}
    virtual void UpdateCursor() {}
    // The host rang the bell ("WarningBell" 1); the session's first view sounds it, once for
    // all the bells of the blocks delivered together.
    virtual void WarningBell() {}
    // Change flags (CHANGE_*) of settings changes the view acts on.
    virtual void SettingsChanged(uint32_t /*changeFlags*/) {}
    // The connection has ended (Closed) or was started again (Connecting).
    virtual void ConnectionState(TransportState /*state*/) {}
    // The document's title or the frame title ("Title" setting) changed.
    virtual void TitleChanged() {}
};
