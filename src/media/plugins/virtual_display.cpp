/*
 * Passes calls to the virtual-display plug-in and turns its single event stream into named
 * signals. initialize() has to succeed first: its reply sets m_initialized, and until then start
 * and stop answer the caller without reaching the plug-in. Replies arrive through callbacks,
 * possibly later, and answerBool() sorts those of isSupported and start into value, null or error.
 * Events take a separate path, from the plug-in's signal through dispatch() to one of the signals
 * of VirtualDisplayEvents.
 */
#include "media/plugins/virtual_display.h"

#include "base/logging.h"
#include "base/uncaught_errors.h"

#include <QPointer>

namespace quorvel {

void VirtualDisplayEvents::dispatch(const QVariantMap &named)
{
    // firstKey() and first() need a map with at least one entry.
    if (named.isEmpty())
        return;
    const QString name = named.firstKey();
    const QVariantMap payload = named.first().toMap();
    void (VirtualDisplayEvents::*stream)(const QVariantMap &) = nullptr;
    if (name == u"virtualDisplayInitialized")
        stream = &VirtualDisplayEvents::virtualDisplayInitialized;
    else if (name == u"virtualDisplayStarted")
        stream = &VirtualDisplayEvents::virtualDisplayStarted;
    else if (name == u"virtualDisplayStopped")
        stream = &VirtualDisplayEvents::virtualDisplayStopped;
    else if (name == u"virtualDisplayError")
        stream = &VirtualDisplayEvents::virtualDisplayError;
    // Unknown names, including the empty one of an event without a name, are logged and dropped.
    if (!stream) {
        appLogger().fine(QStringLiteral("Unknown event: ") + name);
        return;
    }
    appLogger().fine(QStringLiteral("Event: ") + name);
    Q_EMIT(this->*stream)(payload);
}

VirtualDisplay::VirtualDisplay(std::unique_ptr<IVirtualDisplayPlugin> plugin, QObject *parent)
    : QObject(parent), m_plugin(std::move(plugin))
{
    // For example {event: "virtualDisplayStarted", x: 1920} is passed on as
    // {"virtualDisplayStarted": {event: "virtualDisplayStarted", x: 1920}}.
    connect(m_plugin.get(), &IVirtualDisplayPlugin::event, this, [this](const QVariantMap &event) {
        // {name: the whole map}; an event without a name is named "".
        m_events.dispatch({{event.value(QStringLiteral("event")).toString(), event}});
    });
    connect(m_plugin.get(), &IVirtualDisplayPlugin::eventError, this, [](const QString &error, bool exception) {
        if (exception)
            onUncaughtError(QStringLiteral("Virtual display event channel: ") + error, QString());
    });
}

VirtualDisplay::~VirtualDisplay() = default;

void VirtualDisplay::initialize(std::function<void(bool, const QString &)> done)
{
    if (m_initialized) {
        done(true, QString());
        return;
    }
    // The reply may come after this object is gone. Then only the flag is skipped, and `done`
    // still runs.
    QPointer<VirtualDisplay> self(this);
    m_plugin->invoke(QStringLiteral("initialize"), {{QStringLiteral("options"), QVariantMap()}},
                     [self, done](const VirtualDisplayReply &reply) {
                         if (!reply.error.isEmpty()) {
                             done(false, reply.error);
                             return;
                         }
                         if (!reply.value.isValid() || reply.value.isNull()) {
                             done(false, QStringLiteral("the virtual-display plug-in answered \"initialize\" "
                                                        "with null"));
                             return;
                         }
                         const bool initialized = reply.value.toBool();
                         // Set before `done`, so the callback can start a display right away. An
                         // answer of false leaves the flag unset with no error, and a later
                         // initialize() asks again.
                         if (self)
                             self->m_initialized = initialized;
                         done(initialized, QString());
                     });
}

namespace {

// The error is checked first, because a failed reply also has no valid value and would otherwise
// pass for a plain null.
void answerBool(const VirtualDisplayReply &reply, const VirtualDisplay::BoolResult &done)
{
    if (!reply.error.isEmpty())
        done(std::nullopt, reply.error);
    else if (!reply.value.isValid() || reply.value.isNull())
        done(std::nullopt, QString());
    else
        done(reply.value.toBool(), QString());
}

} // namespace

// Needs no initialize() first. The callback holds only `done`, not this object.
void VirtualDisplay::isSupported(BoolResult done)
{
    m_plugin->invoke(QStringLiteral("isSupported"), {},
                     [done](const VirtualDisplayReply &reply) { answerBool(reply, done); });
}

void VirtualDisplay::startVirtualDisplay(int pixelWidth, int pixelHeight, BoolResult done)
{
    if (!m_initialized) {
        done(false, QString());
        return;
    }
    m_plugin->invoke(QStringLiteral("startVirtualDisplay"),
                     {{QStringLiteral("pixelWidth"), pixelWidth}, {QStringLiteral("pixelHeight"), pixelHeight}},
                     [done](const VirtualDisplayReply &reply) { answerBool(reply, done); });
}

// A failed stop is logged but not passed on, so `done` means answered, not stopped.
void VirtualDisplay::stopVirtualDisplay(std::function<void()> done)
{
    if (!m_initialized) {
        if (done)
            done();
        return;
    }
    m_plugin->invoke(QStringLiteral("stopVirtualDisplay"), {}, [done](const VirtualDisplayReply &reply) {
        if (!reply.error.isEmpty())
            appLogger().warning(QStringLiteral("stopVirtualDisplay"), reply.error);
        if (done)
            done();
    });
}

} // namespace quorvel
