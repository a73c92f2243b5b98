// The Linux screen-state and keep-awake facilities against a private D-Bus
// daemon: signals sent with dbus-send or by a stand-in login manager, and a
// stand-in screen saver that records Inhibit and UnInhibit.
#include "app/pc_state/pc_state_linux.h"
#include "log_capture.h"
#include "test_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The screen saver's side of keep-awake, as a session would offer it.
class StandInScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // Holds both kinds of call in one list, in order of arrival, so a test can compare the whole
    // exchange at once. The second argument of Inhibit is dropped.
    QStringList calls;
    // Raised before it is returned, so the first Inhibit answers 42 and the second 43. The
    // keep-awake test relies on this when it expects "UnInhibit 42".
    uint nextCookie = 41;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &)
    {
        calls << QStringLiteral("Inhibit ") + application;
        return ++nextCookie;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

// The login manager's side of session lookup: every session name resolves
// to one session.
class StandInLoginManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // Signals sent from this path count as those of the looked-up session; the same signal from
    // another session path has to be ignored.
    static constexpr const char *kSessionPath = "/org/freedesktop/login1/session/_32";
    QStringList asked;

public Q_SLOTS:
    // The id is only recorded, never checked: an unknown one gets the same path, so a test has to
    // look at asked to see what was requested.
    QDBusObjectPath GetSession(const QString &id)
    {
        asked << id;
        return QDBusObjectPath(QString::fromLatin1(kSessionPath));
    }
};

class PrivateBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs, so it has to cope
        // with null connections and a daemon that was never started.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs dbus)";
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        // The address goes to standard output, where the test reads it. Without --nofork the
        // daemon would detach from the QProcess, and the kill in TearDown would miss it.
        daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                             QStringLiteral("--print-address=1")});
        daemon.start();
        ASSERT_TRUE(daemon.waitForStarted());
        // Waits for a complete line, since a partial read would give a cut address. The newline at
        // its end is trimmed before connecting.
        ASSERT_TRUE(waitFor([&] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // Qt keeps connections by name, and connecting again under a name in use returns the
        // existing connection. The two names must therefore differ, or both sides would share one
        // connection.
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        service = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("service")));
        ASSERT_TRUE(client->isConnected());
        ASSERT_TRUE(service->isConnected());
    }

    void TearDown() override
    {
        // A connection closes only when its last reference is gone, so the copies held here are
        // dropped before Qt's own entry is removed by name. Removing the names also lets the next
        // test connect to its new daemon instead of finding a dead connection.
        client.reset();
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        daemon.kill();
        daemon.waitForFinished();
    }

    // Call it before the code under test looks for the screen saver. An ASSERT in here leaves only
    // this helper, hence the ASSERT_NO_FATAL_FAILURE around its calls.
    void offerScreenSaver()
    {
        ASSERT_TRUE(service->registerService(QString::fromLatin1(kScreenSaverService)));
        ASSERT_TRUE(service->registerObject(QString::fromLatin1(kScreenSaverPath), &screenSaver,
                                            QDBusConnection::ExportAllSlots));
    }

    // dbus-send, as another process on the bus would send the signal.
    void dbusSend(const QString &path, const QString &member, bool value)
    {
        // Blocks until dbus-send has exited and takes any exit code but 0 as a failure. The sender
        // is a third connection that owns none of the well-known names, which matters where the
        // receiver checks who sent a signal.
        ASSERT_EQ(QProcess::execute(QStringLiteral("dbus-send"),
                                    {QStringLiteral("--bus=") + address, QStringLiteral("--type=signal"), path,
                                     member, value ? QStringLiteral("boolean:true")
                                                   : QStringLiteral("boolean:false")}),
                  0);
    }

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<QDBusConnection> service;
    // The bus registration holds a plain pointer to it and takes no ownership. As a fixture member
    // it outlives the connections, which TearDown drops first.
    StandInScreenSaver screenSaver;
};

// Unpacks the first argument of each recorded signal, keeping their order, so that a whole
// sequence can be compared in one check.
std::vector<ScreenStateEvent> events(const QSignalSpy &spy)
{
    std::vector<ScreenStateEvent> out;
    for (const auto &arguments : spy)
        out.push_back(arguments.first().value<ScreenStateEvent>());
    return out;
}

} // namespace

// ActiveChanged is accepted from both object paths in use, with true read as locked and false as
// unlocked. The login name is owned here without an object behind it, so the sleep signals have to
// work even though the session lookup finds nothing.
TEST_F(PrivateBus, ScreenSaverAndLoginManagerSignalsBecomeScreenStateEvents)
{
    ASSERT_NO_FATAL_FAILURE(offerScreenSaver());
    ASSERT_TRUE(service->registerService(QString::fromLatin1(kLoginService)));
    // The one private connection stands for both the session bus and the system bus.
    DbusScreenStateSource source(*client, *client);
    QSignalSpy changed(&source, &ScreenStateSource::changed);

    ASSERT_NO_FATAL_FAILURE(dbusSend("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged", true));
    ASSERT_TRUE(waitFor([&] { return changed.count() == 1; }));
    ASSERT_NO_FATAL_FAILURE(dbusSend("/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged", false));
    ASSERT_TRUE(waitFor([&] { return changed.count() == 2; }));

    // A sleep signal from anyone but the login manager is not believed.
    ASSERT_NO_FATAL_FAILURE(dbusSend("/org/freedesktop/login1", "org.freedesktop.login1.Manager.PrepareForSleep", true));
    // The argument tells the direction: true is the way into sleep and false the way out, so the
    // pair gives sleep and then awaked.
    for (const bool start : {true, false}) {
        service->send(QDBusMessage::createSignal(QString::fromLatin1(kLoginPath),
                                                 QString::fromLatin1(kLoginManagerInterface),
                                                 QStringLiteral("PrepareForSleep"))
                      << start);
    }
    ASSERT_TRUE(waitFor([&] { return changed.count() >= 4; }));
    // Leaves time for a surplus event to arrive; the exact comparison after it would then fail on
    // the longer list.
    QTest::qWait(100);
    EXPECT_EQ(events(changed), (std::vector<ScreenStateEvent>{ScreenStateEvent::locked, ScreenStateEvent::unlocked,
                                                              ScreenStateEvent::sleep, ScreenStateEvent::awaked}));
}

// What is reported is a change of the lock state, not each signal. Nine signals, or more if the
// first Lock has to be repeated, come down to five events: locked, sleep, unlocked, locked,
// unlocked.
TEST_F(PrivateBus, LocksFromEveryDesktopComeOnceEach)
{
    // GNOME's screen saver, the freedesktop one and the login manager's
    // session signals may all speak of the same lock.
    StandInLoginManager login;
    ASSERT_TRUE(service->registerService(QString::fromLatin1(kLoginService)));
    ASSERT_TRUE(service->registerObject(QString::fromLatin1(kLoginPath), &login, QDBusConnection::ExportAllSlots));
    DbusScreenStateSource source(*client, *client);
    QSignalSpy changed(&source, &ScreenStateSource::changed);
    // The lookup is answered only after the constructor has returned, so the test waits for the
    // question before checking it.
    ASSERT_TRUE(waitFor([&] { return !login.asked.isEmpty(); }));
    EXPECT_EQ(login.asked, QStringList{"auto"});

    // Sends as the owner of the login manager's name. Lock and Unlock carry no argument,
    // PrepareForSleep carries a bool, hence the optional.
    const auto fromLogin = [&](const QString &path, const QString &interface, const QString &member,
                               std::optional<bool> argument = std::nullopt) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
        if (argument)
            signal << *argument;
        service->send(signal);
    };
    const QString session = QString::fromLatin1(StandInLoginManager::kSessionPath);
    const QString sessionInterface = QString::fromLatin1(kLoginSessionInterface);
    // The session's match is set once the lookup is answered: lock until heard.
    ASSERT_TRUE(waitFor([&] {
        // The bus does not keep a signal for later listeners, so a Lock sent too early is lost.
        // Each round sends one more and waits up to 200 ms; a surplus Lock does no harm, as the
        // state is locked already.
        fromLogin(session, sessionInterface, QStringLiteral("Lock"));
        return waitFor([&] { return changed.count() == 1; }, 200);
    }));
    // Already locked: the screen savers' word adds nothing.
    ASSERT_NO_FATAL_FAILURE(dbusSend("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver.ActiveChanged", true));
    ASSERT_NO_FATAL_FAILURE(dbusSend("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged", true));
    // Another session's unlock is not ours; a sleep marks the point.
    fromLogin(QStringLiteral("/org/freedesktop/login1/session/c7"), sessionInterface, QStringLiteral("Unlock"));
    fromLogin(QString::fromLatin1(kLoginPath), QString::fromLatin1(kLoginManagerInterface),
              QStringLiteral("PrepareForSleep"), true);
    // If one of the three signals before the sleep had been reported, its event would show up as
    // an extra entry in the final list.
    ASSERT_TRUE(waitFor([&] { return changed.count() >= 2; }));
    // GNOME unlocks; the login manager's unlock after it adds nothing.
    ASSERT_NO_FATAL_FAILURE(dbusSend("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver.ActiveChanged", false));
    // GNOME's signal and the following Unlock travel on different connections, whose order the bus
    // does not fix. Waiting here makes sure that the Unlock is the redundant one.
    ASSERT_TRUE(waitFor([&] { return changed.count() >= 3; }));
    fromLogin(session, sessionInterface, QStringLiteral("Unlock"));
    // The freedesktop screen saver locks, the login manager unlocks.
    ASSERT_NO_FATAL_FAILURE(dbusSend("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged", true));
    ASSERT_TRUE(waitFor([&] { return changed.count() >= 4; }));
    fromLogin(session, sessionInterface, QStringLiteral("Unlock"));
    ASSERT_TRUE(waitFor([&] { return changed.count() >= 5; }));
    QTest::qWait(100);
    using E = ScreenStateEvent;
    EXPECT_EQ(events(changed), (std::vector<E>{E::locked, E::sleep, E::unlocked, E::locked, E::unlocked}));
}

// Covers two kinds of absence: a running bus on which nobody owns the names, and connections that
// were never made. Each gives two warnings, the one for the screen saver's side first.
TEST_F(PrivateBus, MissingServicesAndBusesGiveOneWarningEach)
{
    LogCapture log;
    {
        // The warnings are read without any waiting, so they have to be logged by the time the
        // constructor returns.
        DbusScreenStateSource source(*client, *client);
    }
    QStringList warnings = log.messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains("org.freedesktop.ScreenSaver is not available"));
    EXPECT_TRUE(warnings[1].contains("org.freedesktop.login1 is not available"));

    log.clear();
    // Naming a connection that Qt does not know gives an object that is simply not connected.
    const QDBusConnection none(QStringLiteral("never-connected"));
    DbusScreenStateSource offline(none, none);
    warnings = log.messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].contains("the session bus is not available"));
    EXPECT_TRUE(warnings[1].contains("the system bus is not available"));
}

// Five requests become three bus calls: on takes cookie 42, the repeated on adds nothing, off
// gives 42 back, the repeated off adds nothing, and the last on inhibits afresh.
TEST_F(PrivateBus, KeepAwakeInhibitsOnceAndReleasesItsCookie)
{
    ASSERT_NO_FATAL_FAILURE(offerScreenSaver());
    DbusDisplayInhibitor inhibitor(*client);
    QList<bool> answers;
    const auto answer = [&](bool ok) { answers << ok; };

    // The requests follow each other without a wait, so the outcome must hold even if the cookie
    // is still on its way when the release is asked for.
    inhibitor.setInhibited(true, answer);
    inhibitor.setInhibited(true, answer); // the last call wins: no second inhibition
    inhibitor.setInhibited(false, answer);
    inhibitor.setInhibited(false, answer);
    inhibitor.setInhibited(true, answer);
    // Repeated requests that cause no bus call are answered too, so five requests give five
    // answers.
    ASSERT_TRUE(waitFor([&] { return answers.size() == 5; }));
    EXPECT_EQ(answers, (QList<bool>{true, true, true, true, true}));
    EXPECT_EQ(screenSaver.calls,
              (QStringList{"Inhibit Quorvel Sender", "UnInhibit 42", "Inhibit Quorvel Sender"}));
}

TEST_F(PrivateBus, KeepAwakeWithoutAScreenSaverWarnsOnceAndNeverFails)
{
    LogCapture log;
    QList<bool> answers;
    const auto answer = [&](bool ok) { answers << ok; };
    DbusDisplayInhibitor inhibitor(*client);
    inhibitor.setInhibited(true, answer);
    inhibitor.setInhibited(false, answer);
    inhibitor.setInhibited(true, answer);
    ASSERT_TRUE(waitFor([&] { return answers.size() == 3; }));
    // Switching on fails both times because nobody owns the screen saver's name. Switching off in
    // between succeeds, as there is nothing to release.
    EXPECT_EQ(answers, (QList<bool>{false, true, false}));

    DbusDisplayInhibitor offline{QDBusConnection(QStringLiteral("never-connected"))};
    offline.setInhibited(true, answer);
    EXPECT_EQ(answers.last(), false);

    const QStringList warnings = log.messages(LogLevel::Warning);
    // Two failed attempts on the first inhibitor share one warning; the second warning comes from
    // the unconnected one.
    ASSERT_EQ(warnings.size(), 2) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith("Keep-awake: the screen saver cannot be inhibited"));
    EXPECT_TRUE(warnings[1].contains("no session bus"));
}

#include "pc_state_dbus_test.moc"
