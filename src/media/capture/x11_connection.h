#pragma once
// A private connection to the X server whose events are handed to a callback
// on the thread that owns it (the main thread). X types stay out of this
// header: the callback gets the event as an opaque pointer to an XEvent.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;
typedef struct _XDisplay Display;

namespace quorvel {

class X11Connection : public QObject
{
    Q_OBJECT
public:
    using EventHandler = std::function<void(const void *xevent)>;

    // Opens $DISPLAY; returns null (and logs) when there is no X server.
    static std::unique_ptr<X11Connection> open(QObject *parent = nullptr);
    ~X11Connection() override;

    Display *display() const { return m_display; }
    void setEventHandler(EventHandler handler) { m_handler = std::move(handler); }

    // Reads and dispatches every event already received. Also runs whenever
    // the event loop is about to sleep, since Xlib may have queued events
    // while reading a reply.
    void dispatchPending();

private:
    explicit X11Connection(Display *display, QObject *parent);

    Display *m_display = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    EventHandler m_handler;
    bool m_dispatching = false;
};

} // namespace quorvel
