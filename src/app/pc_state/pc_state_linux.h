#pragma once
// The Linux facilities over D-Bus, on connections the caller chooses (the
// user's session bus and the system bus in the program, a private bus in
// tests).
//
// Screen state: the session screen saver's ActiveChanged(true/false) (the
// freedesktop interface or GNOME's own) and the login manager's Lock/Unlock
// of this user's session give locked/unlocked, each once however many of
// them speak; the login manager's PrepareForSleep(true/false) gives
// sleep/awaked. Keep-awake: the session screen saver's Inhibit/UnInhibit.
// A bus or service that is missing gives one WARNING; the rest goes on
// without it.

#include "app/pc_state/keep_awake.h"
#include "app/pc_state/screen_state.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace quorvel {

inline constexpr char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
inline constexpr char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";
inline constexpr char kScreenSaverInterface[] = "org.freedesktop.ScreenSaver";
inline constexpr char kLoginService[] = "org.freedesktop.login1";
inline constexpr char kLoginPath[] = "/org/freedesktop/login1";
inline constexpr char kLoginManagerInterface[] = "org.freedesktop.login1.Manager";
inline constexpr char kLoginSessionInterface[] = "org.freedesktop.login1.Session";
inline constexpr char kGnomeScreenSaverInterface[] = "org.gnome.ScreenSaver";

class DbusScreenStateSource : public ScreenStateSource
{
    Q_OBJECT

public:
    // `lockBus` carries the screen saver, `sleepBus` the login manager.
    DbusScreenStateSource(const QDBusConnection &lockBus, const QDBusConnection &sleepBus,
                          QObject *parent = nullptr);

private Q_SLOTS:
    void onActiveChanged(bool active);
    void onPrepareForSleep(bool start);
    void onSessionLock();
    void onSessionUnlock();

private:
    // Asks the login manager for this user's session ("auto": the caller's,
    // else the user's graphical one) and then hears its Lock and Unlock.
    void followLoginSession(const QDBusConnection &bus);
    // Emits locked or unlocked when it changes the known state.
    void setLocked(bool locked);

    std::optional<bool> m_locked; // unknown until a first signal
};

class DbusDisplayInhibitor : public QObject, public DisplayInhibitor
{
    Q_OBJECT

public:
    explicit DbusDisplayInhibitor(const QDBusConnection &bus, QObject *parent = nullptr);
    ~DbusDisplayInhibitor() override;

    void setInhibited(bool on, std::function<void(bool ok)> done) override;

private:
    // Runs the queued switches in order, one call on the bus at a time.
    void next();
    void warnOnce(const QString &why);

    QDBusConnection m_bus;
    std::deque<std::pair<bool, std::function<void(bool)>>> m_queue;
    std::optional<uint> m_cookie;
    bool m_pending = false;
    bool m_warned = false;
};

} // namespace quorvel
