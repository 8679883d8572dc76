#include "ui/CDispatcherPump.h"

#include "platform/CUiDispatcher.h"

#include <QThread>

#include <chrono>

#include <poll.h>

namespace {

// The loop level of QApplication::exec; dialogs and menus run deeper ones.
constexpr int kMainLoopLevel = 1;

bool Readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

} // namespace

CDispatcherPump::CDispatcherPump(CUiDispatcher& dispatcher, QObject* parent)
    : QObject(parent), m_dispatcher(dispatcher), m_notifier(dispatcher.Handle(), QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &CDispatcherPump::Run);
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestMilliseconds);
    connect(&m_rest, &QTimer::timeout, this, [this] { m_notifier.setEnabled(true); });
}

void CDispatcherPump::Run()
{
    if (QThread::currentThread()->loopLevel() <= kMainLoopLevel) {
        m_dispatcher.RunPending(std::chrono::milliseconds(0));
        return;
    }
    m_dispatcher.Wait(m_never, std::chrono::milliseconds(0));
    if (Readable(m_dispatcher.Handle())) {
        m_notifier.setEnabled(false);
        m_rest.start();
    }
}
