#pragma once
// A private X server run by a test: Xorg with the dummy video driver (a
// screen that can grow, for virtual monitors through RandR; its config is
// tests/support/xorg-dummy.conf) or Xvfb (a screen that cannot). The server
// picks a free display number itself (-displayfd), keeps its log in a
// temporary folder and is stopped when the object goes.

#include "test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quorvel::test {

class XServerProcess
{
public:
    enum class Kind { xorgDummy, xvfb };

    // The running server, or null with the reason in *error.
    static std::unique_ptr<XServerProcess> start(Kind kind, QString *error)
    {
        std::unique_ptr<XServerProcess> server(new XServerProcess);
        const QString program = kind == Kind::xorgDummy ? QStringLiteral("Xorg") : QStringLiteral("Xvfb");
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            *error = program + QStringLiteral(" is not installed (scripts/setup installs it)");
            return nullptr;
        }
        if (!server->m_dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return nullptr;
        }
        QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-noreset")};
        if (kind == Kind::xorgDummy) {
            // An empty config folder of its own, so that only our config
            // counts; no virtual terminal is taken or switched.
            const QString configDir = server->m_dir.filePath(QStringLiteral("xorg.conf.d"));
            QDir().mkpath(configDir);
            QFile placeholder(configDir + QStringLiteral("/00-none.conf"));
            placeholder.open(QIODevice::WriteOnly);
            arguments << QStringLiteral("-config") << sourcePath(QStringLiteral("tests/support/xorg-dummy.conf"))
                      << QStringLiteral("-configdir") << configDir << QStringLiteral("-logfile")
                      << server->logPath() << QStringLiteral("-novtswitch") << QStringLiteral("-sharevts");
        } else {
            arguments << QStringLiteral("-screen") << QStringLiteral("0") << QStringLiteral("1920x1080x24");
        }
        QProcess &process = server->m_process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(server->m_dir.filePath(QStringLiteral("stderr.txt")));
        process.start(program, arguments);
        if (!process.waitForStarted(10000)) {
            *error = program + QStringLiteral(" did not start: ") + process.errorString();
            return nullptr;
        }
        // The server writes its display number once it accepts clients.
        // Read without an event loop: a test's main() may start the server
        // before the application object exists.
        QDeadlineTimer deadline(30000);
        while (!process.canReadLine() && process.state() == QProcess::Running && !deadline.hasExpired())
            process.waitForReadyRead(100);
        const QByteArray number = process.readLine().trimmed();
        if (number.isEmpty()) {
            *error = program + QStringLiteral(" gave no display: ") + server->log();
            return nullptr;
        }
        server->m_display = QStringLiteral(":") + QString::fromLatin1(number);
        return server;
    }

    ~XServerProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // ":<n>", for DISPLAY or XOpenDisplay.
    QString display() const { return m_display; }
    QString logPath() const { return m_dir.filePath(QStringLiteral("server.log")); }
    // The server's log and error output, for failure messages.
    QString log() const
    {
        QString text;
        for (const QString &name : {logPath(), m_dir.filePath(QStringLiteral("stderr.txt"))}) {
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromLocal8Bit(file.readAll().right(4000));
        }
        return text;
    }

private:
    XServerProcess() = default;

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/quorvel-xserver-XXXXXX")};
    QProcess m_process;
    QString m_display;
};

} // namespace quorvel::test
