/*
 * Turns D-Bus signals from screen savers and the login manager into screen-state events, and
 * builds the Linux screen-state source and display inhibitor. The constructor subscribes on each
 * connected bus, then asks the login manager for the session whose Lock and Unlock it should
 * follow. All lock signals meet in setLocked(), which drops repeats, while sleep signals are
 * emitted directly.
 */
#include "app/pc_state/pc_state_linux.h"

#include "app/pc_state/pc_state_platform.h"
#include "base/logging.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quorvel {
namespace {

// Both arguments are parts of one sentence, so the second must be plural: "Screen state: the
// session bus is not available; lock and unlock events are not reported".
void warnMissing(const QString &what, const QString &lost)
{
    appLogger().warning(QStringLiteral("Screen state: ") + what + QStringLiteral(" is not available; ") + lost
                        + QStringLiteral(" are not reported"));
}

bool serviceRegistered(const QDBusConnection &bus, const char *service)
{
    QDBusConnectionInterface *registry = bus.interface();
    // This asks the bus and waits for its reply. A failed query yields false, so the service is
    // treated as missing.
    return registry && registry->isServiceRegistered(QString::fromLatin1(service)).value();
}

} // namespace

DbusScreenStateSource::DbusScreenStateSource(const QDBusConnection &lockBus, const QDBusConnection &sleepBus,
                                             QObject *parent)
    : ScreenStateSource(parent)
{
    const QString locks = QStringLiteral("lock and unlock events");
    if (!lockBus.isConnected()) {
        warnMissing(QStringLiteral("the session bus"), locks);
    } else {
        // Any sender on the user's own session bus, on any path: screen
        // savers differ in the object that emits the signal.
        for (const char *interface : {kScreenSaverInterface, kGnomeScreenSaverInterface}) {
            // Empty service and path match any sender and object. The copy is needed because
            // connect() is not const; it refers to the same underlying connection. The slot is
            // looked up by its text at run time, so a changed name or parameter type would not
            // fail to compile.
            QDBusConnection(lockBus).connect(QString(), QString(), QString::fromLatin1(interface),
                                             QStringLiteral("ActiveChanged"), this,
                                             SLOT(onActiveChanged(bool)));
        }
        // Only a warning: the subscriptions above stay, so a screen saver that starts later, or
        // one using the other interface, is still heard.
        if (!serviceRegistered(lockBus, kScreenSaverService))
            warnMissing(QString::fromLatin1(kScreenSaverService), locks);
    }

    const QString sleeps = QStringLiteral("sleep and wake events");
    if (!sleepBus.isConnected()) {
        warnMissing(QStringLiteral("the system bus"), sleeps);
    } else {
        // On the system bus only the login manager itself is believed.
        QDBusConnection(sleepBus).connect(QString::fromLatin1(kLoginService), QString::fromLatin1(kLoginPath),
                                          QString::fromLatin1(kLoginManagerInterface),
                                          QStringLiteral("PrepareForSleep"), this,
                                          SLOT(onPrepareForSleep(bool)));
        // The sleep subscription stays in this case too, but no session is looked up, so the login
        // manager's lock signals are not followed.
        if (!serviceRegistered(sleepBus, kLoginService))
            warnMissing(QString::fromLatin1(kLoginService), sleeps);
        else
            followLoginSession(sleepBus);
    }
}

void DbusScreenStateSource::followLoginSession(const QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kLoginService),
                                                       QString::fromLatin1(kLoginPath),
                                                       QString::fromLatin1(kLoginManagerInterface),
                                                       QStringLiteral("GetSession"));
    call << QStringLiteral("auto");
    // Asynchronous, so construction does not wait for the session lookup. The watcher belongs to
    // this object, so a reply after its destruction is not delivered.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, bus](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *done;
        // Only the login manager's lock signals are lost here; the screen saver and sleep
        // subscriptions are unaffected.
        if (reply.isError()) {
            warnMissing(QStringLiteral("the login session (") + reply.error().message() + u')',
                        QStringLiteral("the login manager's lock and unlock events"));
            return;
        }
        // Only this session's signals, and only from the login manager.
        const QString path = reply.value().path();
        // The session's path is known only from the reply, which is why these two subscriptions
        // cannot be made in the constructor.
        QDBusConnection connection(bus);
        connection.connect(QString::fromLatin1(kLoginService), path, QString::fromLatin1(kLoginSessionInterface),
                           QStringLiteral("Lock"), this, SLOT(onSessionLock()));
        connection.connect(QString::fromLatin1(kLoginService), path, QString::fromLatin1(kLoginSessionInterface),
                           QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
    });
}

void DbusScreenStateSource::setLocked(bool locked)
{
    // An unknown state equals neither value, so the first signal is reported even if it says
    // unlocked. Later, ActiveChanged(true) followed by Lock gives one locked event, and Unlock
    // followed by ActiveChanged(false) gives one unlocked event.
    if (m_locked == locked)
        return;
    m_locked = locked;
    Q_EMIT changed(locked ? ScreenStateEvent::locked : ScreenStateEvent::unlocked);
}

void DbusScreenStateSource::onActiveChanged(bool active) { setLocked(active); }

void DbusScreenStateSource::onSessionLock() { setLocked(true); }

void DbusScreenStateSource::onSessionUnlock() { setLocked(false); }

// The login manager sends true before sleep and false after waking. No state is kept, so each
// signal gives an event.
void DbusScreenStateSource::onPrepareForSleep(bool start)
{
    Q_EMIT changed(start ? ScreenStateEvent::sleep : ScreenStateEvent::awaked);
}

std::unique_ptr<ScreenStateSource> createPlatformScreenStateSource()
{
    return std::make_unique<DbusScreenStateSource>(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
}

std::unique_ptr<DisplayInhibitor> createPlatformDisplayInhibitor()
{
    return std::make_unique<DbusDisplayInhibitor>(QDBusConnection::sessionBus());
}

} // namespace quorvel
