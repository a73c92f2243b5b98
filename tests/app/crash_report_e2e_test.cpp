// The whole program, killed by SIGSEGV while it runs, reports the crash at its
// next start: the report is written to disk as the process dies and reaches
// the crash-report service (a fake on the loopback of the sender's own
// network namespace) once the program starts again; then it is deleted.
// Runs under a private Xvfb; skipped without root (network namespaces).
#include "fake_http_server.h"
#include "netns_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace quorvel;
using namespace quorvel::test;

namespace {

class RunningProgram
{
public:
    explicit RunningProgram(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(QUORVEL_APP_PATH), {});
    }
    ~RunningProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Until the main window is shown.
    bool waitForWindow()
    {
        return waitFor(
            [&] {
                if (m_process.state() != QProcess::Running)
                    return false;
                QProcess search;
                search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                                          QStringLiteral("--pid"),
                                                          QString::number(m_process.processId()),
                                                          QStringLiteral("--name"), QStringLiteral("^Quorvel Sender$")});
                search.waitForFinished(5000);
                return !search.readAllStandardOutput().trimmed().isEmpty();
            },
            60000);
    }

    QProcess &process() { return m_process; }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    QProcess m_process;
};

QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

TEST(CrashReportE2E, AProgramKilledBySigsegvReportsItAtItsNextStart)
{
    NetnsPair net;
    if (!net.skipReason().isEmpty())
        GTEST_SKIP() << net.skipReason().toStdString();
    // The program and the fake service share the sender's namespace: its
    // loopback, and nothing beyond.
    ASSERT_TRUE(net.enter(NetnsPair::tx));
    FakeHttpServer service;

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.filePath(QStringLiteral("deployment.ini"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[crashReport]\ndsn=\"http://key9@127.0.0.1:%1/4\"\n").arg(service.port()).toUtf8());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("QUORVEL_CONFIG"), config);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString reports = home.filePath(QStringLiteral("data/quorvel-sender/crash-reports"));

    {
        RunningProgram first(environment);
        ASSERT_TRUE(first.waitForWindow()) << first.output().toStdString();
        ASSERT_EQ(::kill(pid_t(first.process().processId()), SIGSEGV), 0);
        ASSERT_TRUE(first.process().waitForFinished(30000));
        EXPECT_EQ(first.process().exitStatus(), QProcess::CrashExit);
        const QStringList left = filesIn(reports);
        ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
        EXPECT_TRUE(left[0].endsWith(QLatin1String(".crash")));
    }
    EXPECT_TRUE(service.requests().empty()); // nothing was sent as it died

    RunningProgram second(environment);
    ASSERT_TRUE(waitFor([&] { return !service.requests().empty(); }, 60000)) << second.output().toStdString();
    const FakeHttpServer::Request &request = service.requests().front();
    EXPECT_EQ(request.target, "/api/4/envelope/");
    EXPECT_TRUE(request.headers.value("x-sentry-auth").contains("sentry_key=key9"));
    const QJsonObject event = QJsonDocument::fromJson(request.body.split('\n').value(2)).object();
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["environment"], "prod");
    EXPECT_EQ(event["user"].toObject()["id"].toString().size(), 36); // the installation's identifier
    const QJsonObject exception = event["exception"].toObject()["values"].toArray()[0].toObject();
    EXPECT_EQ(exception["type"], "SIGSEGV");
    EXPECT_EQ(exception["mechanism"].toObject()["handled"], false);
    EXPECT_FALSE(exception["stacktrace"].toObject()["frames"].toArray().isEmpty());
    EXPECT_FALSE(event["breadcrumbs"].toObject()["values"].toArray().isEmpty()); // the last log lines
    // Deleted once the service had it.
    EXPECT_TRUE(waitFor([&] { return filesIn(reports).isEmpty(); }, 10000)) << filesIn(reports).join(u' ').toStdString();
    EXPECT_EQ(service.requests().size(), 1u);
}

} // namespace
