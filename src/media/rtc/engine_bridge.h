#pragma once
// The hand-over from the engine's threads (GStreamer, libnice) to the Qt main
// thread, shared by every object that drives a webrtcbin or a receiving
// pipeline: engine callbacks hold a shared pointer to a bridge (freed with the
// signal handler, promise or bus handler that carries it) and queue their work
// through it; on the main thread the work runs only while the bridge is open
// and the object that guards the target still lives.

#include "base/logging.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <gst/gst.h>

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

namespace quorvel {

// GLib user data holding a shared pointer: a heap copy of it that the engine
// frees with the handler, promise or bus handler it was given to.
template <typename T>
gpointer holdShared(const std::shared_ptr<T> &pointer)
{
    return new std::shared_ptr<T>(pointer);
}

template <typename T>
const std::shared_ptr<T> &heldShared(gpointer data)
{
    return *static_cast<std::shared_ptr<T> *>(data);
}

template <typename T>
void freeHeldShared(gpointer data)
{
    delete static_cast<std::shared_ptr<T> *>(data);
}

template <typename T>
void freeHeldSharedClosure(gpointer data, GClosure *)
{
    freeHeldShared<T>(data);
}

// A signal handler whose user data is a copy of held.
template <typename T>
void connectHolding(gpointer instance, const char *signal, GCallback callback, const std::shared_ptr<T> &held)
{
    g_signal_connect_data(instance, signal, callback, holdShared(held), freeHeldSharedClosure<T>, GConnectFlags(0));
}

// A promise whose change function gets a copy of held as its user data.
template <typename T>
GstPromise *promiseHolding(GstPromiseChangeFunc func, const std::shared_ptr<T> &held)
{
    return gst_promise_new_with_change_func(func, holdShared(held), freeHeldShared<T>);
}

// The link from engine threads to one main-thread object (the target),
// guarded by a QObject that lives at least as long as the target. Closing it
// (on any thread) drops all work not yet run. Objects that engine threads
// need beside the link derive from it.
template <typename Target>
class EngineBridge : public std::enable_shared_from_this<EngineBridge<Target>>
{
public:
    EngineBridge(QObject *guard, Target *target) : m_guard(guard), m_target(target) {}
    virtual ~EngineBridge() = default;

    void close() { m_closed = true; }
    bool closed() const { return m_closed; }

    // Any thread: runs work(Target *) on the main thread while the bridge is
    // open and the guard lives; an exception is reported as unhandled.
    template <typename F>
    void post(F &&work)
    {
        if (m_closed)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = this->shared_from_this(), work = std::forward<F>(work)]() mutable {
                if (self->m_closed || !self->m_guard)
                    return;
                try {
                    work(self->m_target);
                } catch (const std::exception &e) {
                    appLogger().warning(QStringLiteral("Unhandled exception"), QString::fromUtf8(e.what()));
                }
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<QObject> m_guard;
    Target *m_target;
    std::atomic<bool> m_closed{false};
};

} // namespace quorvel
