#pragma once
// What the receiver's GStreamer engines share: the engine travels to the
// engine's threads as a heap-held shared pointer in each signal closure and
// promise, and work for the owner is posted to the main thread, where it is
// dropped once the engine has stopped or its owner is gone. An engine
// derives from EngineBridge<Engine> and has `stopped` and `owner` members.

#include <QCoreApplication>

#include <glib-object.h>

#include <memory>
#include <utility>

namespace quorvel::receiver {

template <typename Engine>
struct EngineBridge {
    using Ptr = std::shared_ptr<Engine>;
    static Ptr &of(gpointer data) { return *static_cast<Ptr *>(data); }
    static void freeClosure(gpointer data, GClosure *) { delete static_cast<Ptr *>(data); }
    static void freeNotify(gpointer data) { delete static_cast<Ptr *>(data); }

    template <typename F>
    static void post(const Ptr &engine, F &&work)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [engine, work = std::forward<F>(work)]() mutable {
                if (!engine->stopped && engine->owner)
                    work(engine->owner.data());
            },
            Qt::QueuedConnection);
    }

    static void connect(const Ptr &self, gpointer instance, const char *signal, GCallback callback)
    {
        g_signal_connect_data(instance, signal, callback, new Ptr(self), freeClosure, GConnectFlags(0));
    }
};

} // namespace quorvel::receiver
