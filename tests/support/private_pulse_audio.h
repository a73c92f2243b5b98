#pragma once
// A PulseAudio server of the test's own (scripts/private-pulseaudio), so that
// nothing touches the user's sound, with "speakers", a null sink, as its
// default output. Stopped when the object goes.

#include "test_support.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvel::test {

class PrivatePulseAudio
{
public:
    // Empty when the server runs with "speakers" as its default; else why not.
    QString start(const QString &speakersDescription = {})
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        QProcess start;
        start.start(script(), {QStringLiteral("start"), m_dir.path()});
        if (!start.waitForFinished(15000) || start.exitCode() != 0)
            return QStringLiteral("the sound server did not start: ") + QString::fromUtf8(start.readAllStandardError());
        m_server = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
        QStringList sink{QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                         QStringLiteral("sink_name=speakers")};
        if (!speakersDescription.isEmpty())
            sink << QStringLiteral("sink_properties=device.description=") + speakersDescription;
        if (!run(sink) || !run({QStringLiteral("set-default-sink"), QStringLiteral("speakers")}))
            return QStringLiteral("pactl cannot set up the speakers");
        return {};
    }

    ~PrivatePulseAudio()
    {
        if (!m_server.isEmpty())
            QProcess::execute(script(), {QStringLiteral("stop"), m_dir.path()});
    }

    // "unix:<folder>/pulse/native"; empty before start().
    QString server() const { return m_server; }
    // A path inside the server's folder (for an address that reaches nothing).
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // pactl against this server: its trimmed output; a failure fails the test.
    QString pactl(const QStringList &arguments) const
    {
        QProcess process;
        EXPECT_TRUE(run(process, arguments)) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

private:
    static QString script() { return sourcePath(QStringLiteral("scripts/private-pulseaudio")); }

    bool run(QProcess &process, const QStringList &arguments) const
    {
        process.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + m_server} + arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
    bool run(const QStringList &arguments) const
    {
        QProcess process;
        return run(process, arguments);
    }

    QTemporaryDir m_dir;
    QString m_server;
};

} // namespace quorvel::test
