/*
 * Watches one X11 window and reports when it is minimised, shown again or lost. X events trigger
 * evaluate(), which reads the window's current state instead of trusting the event; an unmapped
 * window is judged again after a settle timer, because minimising and closing look alike at first.
 * Loss is final: once m_lost is set, later events and checks are ignored.
 */
#include "media/capture/window_watcher.h"

#include "base/logging.h"
#include "media/capture/x11_connection.h"
#include "media/capture/x11_window_info.h"
#include "media/capture/xlib_errors.h"

#include <QTimer>

#include <X11/Xlib.h>

namespace quorvel {

namespace {
// A window manager unmaps a window it minimises and marks it iconic in either
// order: judge an unmapped window once its state has settled.
constexpr int kSettleMs = 150;
} // namespace

WindowWatcher::WindowWatcher(quint64 window, QObject *parent)
    : QObject(parent), m_window(window), m_connection(X11Connection::open())
{
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, [this] { evaluate(true); });
    if (!m_connection) {
        // Deferred to the event loop so that the creator can connect to windowLost first.
        QTimer::singleShot(0, this, [this] { reportLost(LossReason::Destroyed); });
        return;
    }
    Display *display = m_connection->display();
    {
        XErrorTrap trap;
        XSelectInput(display, Window(window), StructureNotifyMask | PropertyChangeMask);
        // Errors arrive asynchronously; the sync brings one for a vanished window in while the
        // trap is still in place.
        XSync(display, False);
    }
    m_connection->setEventHandler([this](const void *event) { onEvent(event); });
    // The window may be gone, closed or minimised already.
    QTimer::singleShot(0, this, [this] { evaluate(false); });
}

WindowWatcher::~WindowWatcher() = default;

void WindowWatcher::onEvent(const void *xevent)
{
    const auto &event = *static_cast<const XEvent *>(xevent);
    if (m_lost || event.xany.window != Window(m_window))
        return;
    switch (event.type) {
    case DestroyNotify:
        reportLost(LossReason::Destroyed);
        break;
    case UnmapNotify:
        // Starting a running timer restarts it, so each unmap gets the full settle time.
        m_settle->start();
        break;
    case MapNotify:
        evaluate(false);
        break;
    case PropertyNotify: {
        const char *name = nullptr;
        Display *display = m_connection->display();
        name = XGetAtomName(display, event.xproperty.atom);
        const QByteArray atomName(name ? name : "");
        if (name)
            XFree(const_cast<char *>(name));
        // A failed name lookup leaves atomName empty, which matches neither property.
        if (atomName == "WM_STATE" || atomName == "_NET_WM_STATE")
            evaluate(false);
        break;
    }
    default:
        break;
    }
}

void WindowWatcher::evaluate(bool settled)
{
    if (m_lost)
        return;
    switch (x11::windowState(m_connection->display(), Window(m_window))) {
    case x11::WindowState::Gone:
        reportLost(LossReason::Destroyed);
        return;
    case x11::WindowState::Withdrawn:
        // Still unmapped after the settle time and not minimised: closed.
        if (!settled) {
            // A running timer is left alone: with an unmap at 0 ms and a property change at 100
            // ms, the verdict still falls at 150 ms.
            if (!m_settle->isActive())
                m_settle->start();
            return;
        }
        reportLost(LossReason::Closed);
        return;
    case x11::WindowState::Minimised:
        // The stored flag limits the signal to real transitions, as several events can report the
        // same state.
        if (!m_minimised) {
            m_minimised = true;
            appLogger().info(QStringLiteral("Captured window minimised: capture paused"));
            Q_EMIT minimisedChanged(true);
        }
        return;
    case x11::WindowState::Normal:
        if (m_minimised) {
            m_minimised = false;
            appLogger().info(QStringLiteral("Captured window shown again: capture resumed"));
            Q_EMIT minimisedChanged(false);
        }
        return;
    }
}

void WindowWatcher::reportLost(LossReason reason)
{
    if (m_lost)
        return;
    // Set before the signal, so a handler that leads back here cannot report the loss twice.
    m_lost = true;
    m_settle->stop();
    appLogger().warning(QStringLiteral("Captured window 0x%1 %2")
                            .arg(m_window, 0, 16)
                            .arg(reason == LossReason::Closed ? QStringLiteral("was closed")
                                                              : QStringLiteral("was destroyed")));
    Q_EMIT windowLost(reason);
}

} // namespace quorvel
