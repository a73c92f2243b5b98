/*
 * Opens an X connection and passes its events to the handler from the Qt event loop.
 * dispatchPending is reached in two ways: from the socket notifier when data arrives, and just
 * before the loop sleeps, for events Xlib has already taken off the socket.
 */
#include "media/capture/x11_connection.h"

#include "base/logging.h"
#include "media/capture/xlib_errors.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QThread>

#include <X11/Xlib.h>

namespace quorvel {

std::unique_ptr<X11Connection> X11Connection::open(QObject *parent)
{
    installXlibErrorHandler();
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        appLogger().warning(QStringLiteral("Cannot open the X display \"%1\"")
                                .arg(qEnvironmentVariable("DISPLAY")));
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(display, parent));
}

X11Connection::X11Connection(Display *display, QObject *parent)
    : QObject(parent), m_display(display)
{
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Connection::dispatchPending);
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &X11Connection::dispatchPending);
    }
}

X11Connection::~X11Connection()
{
    // The notifier watches the connection's descriptor, so it has to go before XCloseDisplay
    // closes that descriptor.
    delete m_notifier;
    XCloseDisplay(m_display);
}

void X11Connection::dispatchPending()
{
    // A handler may run an event loop or call this again. The inner call returns at once and the
    // outer loop delivers the remaining events in order.
    if (m_dispatching)
        return;
    m_dispatching = true;
    while (XEventsQueued(m_display, QueuedAfterFlush) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (m_handler)
            m_handler(&event);
    }
    m_dispatching = false;
}

} // namespace quorvel
