/*
 * Switches the session screen saver's inhibition on and off over D-Bus without blocking the
 * caller. Requests enter m_queue and next() works through them, stopping while a call is pending;
 * the reply handler updates m_cookie, answers the caller and resumes the queue. The cookie is also
 * the state: holding one means keep-awake is on.
 */
#include "app/pc_state/pc_state_linux.h"

#include "base/logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quorvel {

DbusDisplayInhibitor::DbusDisplayInhibitor(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

DbusDisplayInhibitor::~DbusDisplayInhibitor()
{
    if (m_cookie && m_bus.isConnected()) {
        // Queued without waiting; the screen saver also drops the inhibition
        // when this connection goes.
        m_bus.send(QDBusMessage::createMethodCall(QString::fromLatin1(kScreenSaverService),
                                                  QString::fromLatin1(kScreenSaverPath),
                                                  QString::fromLatin1(kScreenSaverInterface),
                                                  QStringLiteral("UnInhibit"))
                   << *m_cookie);
    }
}

// The first failure is a warning and later ones go to the fine level, so repeated switches do not
// flood the log.
void DbusDisplayInhibitor::warnOnce(const QString &why)
{
    if (m_warned) {
        appLogger().fine(QStringLiteral("Keep-awake: ") + why);
        return;
    }
    m_warned = true;
    appLogger().warning(QStringLiteral("Keep-awake: the screen saver cannot be inhibited (") + why
                        + QStringLiteral("); the display may sleep while media flows"));
}

void DbusDisplayInhibitor::setInhibited(bool on, std::function<void(bool)> done)
{
    m_queue.push_back({on, std::move(done)});
    if (!m_pending)
        next();
}

void DbusDisplayInhibitor::next()
{
    while (!m_queue.empty() && !m_pending) {
        // The entry leaves the queue before its callback runs, so a callback that calls
        // setInhibited() again does not meet the same entry.
        auto [on, done] = std::move(m_queue.front());
        m_queue.pop_front();
        // Compared when the request's turn comes, not when it was queued. For on, on, off the
        // first sends Inhibit, the second is answered true without a call, and the third sends
        // UnInhibit.
        if (on == m_cookie.has_value()) {
            if (done)
                done(true);
            continue;
        }
        if (!m_bus.isConnected()) {
            warnOnce(QStringLiteral("no session bus"));
            if (done)
                done(!on); // switching off with no bus holds nothing
            continue;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kScreenSaverService), QString::fromLatin1(kScreenSaverPath),
            QString::fromLatin1(kScreenSaverInterface),
            on ? QStringLiteral("Inhibit") : QStringLiteral("UnInhibit"));
        // UnInhibit needs the cookie that Inhibit returned. The test above lets an off request get
        // this far only while one is held.
        if (on)
            call << QStringLiteral("Quorvel Sender") << QStringLiteral("Sharing the screen");
        else
            call << *m_cookie;
        m_pending = true;
        // As a child of this object the watcher dies with it, so no reply reaches a destroyed
        // inhibitor.
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, on = on, done = std::move(done)](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    // Cleared before the callback and next(), which would otherwise start nothing.
                    m_pending = false;
                    bool ok = !finished->isError();
                    if (on) {
                        // A reply that does not carry an unsigned integer counts as a failure, and
                        // no cookie is stored.
                        QDBusPendingReply<uint> reply = *finished;
                        if (ok && reply.isValid())
                            m_cookie = reply.value();
                        else
                            ok = false;
                    } else {
                        // A failed release holds nothing either: the cookie is
                        // no longer ours to use.
                        m_cookie.reset();
                    }
                    if (!ok)
                        warnOnce(finished->error().message());
                    if (done)
                        done(ok);
                    next();
                });
    }
}

} // namespace quorvel
