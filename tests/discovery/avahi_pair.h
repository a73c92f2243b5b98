/*
 * Everything starts in the constructor, one side after the other: write the two configuration
 * files, start the bus, wait for its socket, then start avahi and read its output until it reports
 * that it is ready. A failure does not throw; it leaves a text in skipReason(), which a test has
 * to look at before it uses startIn(). Each process started, daemon or program, is kept in one
 * list that the destructor works through.
 */
#pragma once
// A DNS-SD network of two in the namespaces of a NetnsPair: on each side an
// avahi-daemon limited to that side's end of the veth pair, each with a
// private system bus (a dbus-daemon of its own; the daemon's /run is a
// private tmpfs, so two can run at once). Programs reach a side's daemon
// with DBUS_SYSTEM_BUS_ADDRESS set to busAddress(side). The daemons stop
// with the object. Nothing is sent outside the two namespaces.

#include "netns_fixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quorvel::test {

class AvahiPair
{
public:
    explicit AvahiPair(NetnsPair &net) : m_net(net)
    {
        for (const QString &tool : {QStringLiteral("avahi-daemon"), QStringLiteral("dbus-daemon")}) {
            // The sbin folders are named outright because an ordinary user's PATH often lacks
            // them.
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}).isEmpty()) {
                m_skip = tool + QStringLiteral(" is missing: run scripts/setup");
                return;
            }
        }
        for (NetnsPair::Side side : {NetnsPair::tx, NetnsPair::rx}) {
            // If the second side fails, the first keeps running until the destructor ends it.
            if (!startSide(side))
                return;
        }
    }

    ~AvahiPair()
    {
        for (auto &process : m_processes) {
            process->terminate();
            // A process gets three seconds to end by itself before it is killed; the wait after
            // that collects the ended child.
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(3000);
        }
    }

    // Empty when both daemons run; else why they do not.
    QString skipReason() const { return m_skip; }
    QString busAddress(NetnsPair::Side side) const
    {
        // Must name the same socket as the listen line in that side's bus.conf. It is a path in
        // the file system, so it can be reached from inside either network namespace.
        return QStringLiteral("unix:path=") + m_dir.filePath(sideName(side) + QStringLiteral("/bus"));
    }
    // Runs a program in the side's namespace, talking to its daemon.
    QProcess *startIn(NetnsPair::Side side, const QString &program, const QStringList &arguments)
    {
        // The object keeps ownership and the caller must not delete the returned pointer. Each
        // process is held by a unique_ptr, so its address stays the same when the list grows.
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress(side));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                         m_net.namespaceName(side), program} + arguments);
        // Shows that ip itself has started, not that the program inside the namespace is up; a
        // caller that needs it ready has to watch its output.
        process->waitForStarted(5000);
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }
    void stop(QProcess *process)
    {
        // The process stays in the list after this, so its output can still be read.
        process->terminate();
        process->waitForFinished(5000);
    }

private:
    static QString sideName(NetnsPair::Side side) { return side == NetnsPair::tx ? QStringLiteral("tx") : QStringLiteral("rx"); }

    bool write(const QString &path, const QString &text)
    {
        QFile file(path);
        // Empty text counts as a failure, because 0 bytes are written.
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
    }

    bool startSide(NetnsPair::Side side)
    {
        const QString name = sideName(side);
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        const QString busConfig = folder + QStringLiteral("/bus.conf");
        const QString avahiConfig = folder + QStringLiteral("/avahi.conf");
        // This configuration takes in none of the system's policy files, which would normally
        // allow avahi to own its name, so the policy here has to allow it.
        write(busConfig, QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)").arg(folder));
        // The host name is the first six characters of the namespace name plus the side, so the
        // two daemons do not claim the same one: a namespace abcdefgh gives abcdeftx on the tx
        // side.
        write(avahiConfig, QStringLiteral("[server]\nhost-name=%1%2\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=%3\n"
                                          "enable-dbus=yes\n[wide-area]\nenable-wide-area=no\n[publish]\n"
                                          "publish-hinfo=no\npublish-workstation=no\n")
                               .arg(m_net.namespaceName(side).left(6), name, m_net.vethName(side)));

        auto bus = std::make_unique<QProcess>();
        bus->setProcessChannelMode(QProcess::MergedChannels);
        // With --nofork the daemon remains the direct child of this QProcess; if it went to the
        // background, terminate() would miss it.
        bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + busConfig});
        m_processes.push_back(std::move(bus));
        // The socket has to be there before avahi starts, since avahi connects to the bus as it
        // comes up.
        if (!waitForFile(folder + QStringLiteral("/bus"))) {
            m_skip = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(m_processes.back()->readAll());
            return false;
        }
        // unshare gives the daemon its own mount namespace, and private propagation keeps the
        // tmpfs on /run from showing outside it. The exec replaces the shell, so terminate()
        // reaches avahi-daemon itself.
        QProcess *avahi = startIn(side, QStringLiteral("unshare"),
                                  {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                   QStringLiteral("sh"), QStringLiteral("-c"),
                                   QStringLiteral("mount -t tmpfs tmpfs /run && exec avahi-daemon -f %1 --no-chroot "
                                                  "--no-drop-root --no-rlimits")
                                       .arg(avahiConfig)});
        QByteArray log;
        QDeadlineTimer deadline(15000);
        // The output is gathered up because the awaited line may arrive in pieces. The loop also
        // ends when the process dies, which saves waiting the full 15 seconds.
        while (!log.contains("Server startup complete") && !deadline.hasExpired() &&
               avahi->state() == QProcess::Running) {
            avahi->waitForReadyRead(200);
            log += avahi->readAll();
        }
        if (!log.contains("Server startup complete")) {
            m_skip = QStringLiteral("avahi-daemon did not start in the namespace: ") + QString::fromLocal8Bit(log);
            return false;
        }
        return true;
    }

    static bool waitForFile(const QString &path)
    {
        QDeadlineTimer deadline(10000);
        // qWait() keeps the Qt event loop running between two looks at the file.
        while (!QFile::exists(path) && !deadline.hasExpired())
            QTest::qWait(50);
        return QFile::exists(path);
    }

    // Held by reference and used by each startIn(), so the NetnsPair must outlive this object.
    NetnsPair &m_net;
    // Holds the sockets and configuration files. The destructor body stops the daemons before
    // members are destroyed, so the folder is still there while they shut down.
    QTemporaryDir m_dir;
    QString m_skip;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace quorvel::test
