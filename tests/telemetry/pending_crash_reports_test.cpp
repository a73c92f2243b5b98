// Crash reports that outlive the process: what the fatal-signal handler writes
// as a process dies, and how the next start sends what is kept on disk.
#include "base/fatal_crash_handler.h"
#include "base/logging.h"
#include "base/uncaught_errors.h"
#include "telemetry/crash_reporter.h"

#include "telemetry_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

using namespace quorvel;
using namespace quorvel::test;

namespace {

[[gnu::noinline]] void crashByNullWrite()
{
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}

[[noreturn, gnu::noinline]] void throwBoom() { throw std::runtime_error("boom with {\"password\":\"hunter22\"}"); }

[[gnu::noinline]] void crashByUncaughtException()
{
    installTerminateHandler();
    // Thrown through a noexcept function: std::terminate.
    []() noexcept { throwBoom(); }();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject eventOf(const QByteArray &envelope) { return jsonOf(envelope.split('\n').value(2)).object(); }

class PendingCrashReportsTest : public ::testing::Test, protected CrashServiceRig
{
protected:
    CrashReportOptions options()
    {
        CrashReportOptions o = CrashServiceRig::options(QStringLiteral("pk"), 3, QStringLiteral("quorvel-sender@1.0"));
        o.pendingFolder = folder.path();
        return o;
    }
    // What a start-up does: a reporter on the folder sends what it holds.
    std::unique_ptr<CrashReporter> start()
    {
        auto reporter = std::make_unique<CrashReporter>(http, timer, options());
        reporter->sendPendingReports();
        return reporter;
    }
    // A process wired as the program is (a reporter keeping reports on disk
    // behind the uncaught-error path) that dies as `crash` does.
    void dieWritingACrashFile(void (*crash)())
    {
        CrashReporter reporter(http, timer, options());
        struct Sink : CrashReportSink {
            CrashReporter &reporter;
            explicit Sink(CrashReporter &r) : reporter(r) {}
            void captureCrashReport(const QString &error, const QString &stackTrace) override
            {
                reporter.captureException(error, stackTrace, false);
            }
        } sink(reporter);
        setCrashReportSink(&sink);
        setFatalCrashFixedParts(R"({"platform":"native","release":"quorvel-sender@9.9","user":{"id":"inst-1"}})");
        for (int i = 0; i < 45; ++i)
            appLogger().info(QStringLiteral("line %1").arg(i));
        appLogger().info(QStringLiteral("Sent {\"action\":\"x\",\"data\":{\"password\":\"hunter22\"}}"));
        appLogger().warning(QStringLiteral("two\nlines"));
        crash();
    }
    bool sendAll(size_t count)
    {
        return waitFor([&] {
            timer.advance(std::chrono::milliseconds(200));
            return server.requests().size() >= count && !http.inFlight() && http.queued() == 0;
        });
    }

    QTemporaryDir folder;
};

TEST_F(PendingCrashReportsTest, AFatalSignalLeavesAReportTheNextStartSends)
{
    struct Case {
        const char *what;
        void (*crash)();
        int signal;
        const char *type;
        const char *value;
    };
    const Case cases[] = {
        {"null write", crashByNullWrite, SIGSEGV, "SIGSEGV", "Fatal signal SIGSEGV (11)"},
        {"uncaught exception", crashByUncaughtException, SIGABRT, "UnhandledException",
         "boom with {\"password\":\"***\"}"},
    };
    // The default death-test style: the child is a fork of this process, so
    // it writes into this test's folder.
    size_t sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(dieWritingACrashFile(c.crash), ::testing::KilledBySignal(c.signal), "");
        // One report: the uncaught exception's goes into the crash file.
        const QStringList written = filesIn(folder.path());
        ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
        ASSERT_TRUE(written[0].endsWith(QLatin1String(kFatalCrashFileSuffix)));
        const QByteArray file = readAll(folder.filePath(written[0]));
        EXPECT_TRUE(file.endsWith("end\n"));
        EXPECT_FALSE(file.contains("hunter22"));

        const auto reporter = start();
        ASSERT_TRUE(sendAll(++sent));
        ASSERT_EQ(server.requests().size(), sent);
        EXPECT_TRUE(filesIn(folder.path()).isEmpty()); // deleted after the 2xx
        const QJsonObject event = eventOf(server.requests().back().body);
        EXPECT_EQ(event["level"], "fatal");
        EXPECT_EQ(event["release"], "quorvel-sender@9.9"); // as it was when it crashed
        EXPECT_EQ(event["user"].toObject()["id"], "inst-1");
        const QJsonObject exception = event["exception"].toObject()["values"].toArray()[0].toObject();
        EXPECT_EQ(exception["type"], c.type);
        EXPECT_EQ(exception["value"], c.value);
        EXPECT_EQ(exception["mechanism"].toObject()["meta"].toObject()["signal"].toObject()["number"], c.signal);
        // The stack ends (outermost last) where the program crashed.
        const QJsonArray frames = exception["stacktrace"].toObject()["frames"].toArray();
        ASSERT_FALSE(frames.isEmpty());
        bool crashFrame = false;
        for (const auto &frame : frames)
            crashFrame |= frame.toObject()["function"].toString().contains(QLatin1String("crashBy"));
        EXPECT_TRUE(crashFrame) << file.toStdString();
        EXPECT_TRUE(frames.last().toObject()["instruction_addr"].toString().startsWith(QLatin1String("0x")));
        // The last 40 log lines, oldest first, masked, one line each.
        const QJsonArray crumbs = event["breadcrumbs"].toObject()["values"].toArray();
        ASSERT_GE(crumbs.size(), 40);
        const QString all = QJsonDocument(crumbs).toJson();
        EXPECT_FALSE(all.contains(QLatin1String("line 5\"")));
        EXPECT_TRUE(all.contains(QLatin1String("line 44")));
        EXPECT_TRUE(all.contains(QLatin1String("two | lines")));
        if (c.signal == SIGABRT) {
            EXPECT_TRUE(all.contains(QLatin1String("WARNING Unhandled exception boom with")));
        }
        EXPECT_FALSE(server.allReceived().contains("hunter22"));
    }
}

TEST_F(PendingCrashReportsTest, AnUnhandledErrorIsKeptUntilTheServiceHasIt)
{
    // The service is away while the process reports an error and ends (as
    // a failed start-up does): the report waits on disk for the next start.
    server.goOffline();
    {
        CrashReporter reporter(http, timer, options());
        reporter.captureException(QStringLiteral("The root component did not load"), QString(), false);
        reporter.captureException(QStringLiteral("handled"), QString(), true); // not kept
        EXPECT_EQ(filesIn(folder.path()).size(), 1);
    }
    ASSERT_EQ(filesIn(folder.path()).size(), 1);

    // A service that refuses keeps it too; a 2xx deletes it.
    for (const int status : {500, 202}) {
        SCOPED_TRACE(status);
        FakeHttpServer service;
        service.setResponder([status](const FakeHttpServer::Request &) { return FakeHttpServer::Reply{status}; });
        RetryingHttpClient client{network, timer};
        CrashReportOptions o = options();
        o.dsn = *parseCrashReportDsn(QStringLiteral("http://pk@127.0.0.1:%1/3").arg(service.port()));
        CrashReporter reporter(client, timer, o);
        reporter.sendPendingReports();
        ASSERT_TRUE(waitFor([&] {
            timer.advance(std::chrono::milliseconds(200));
            return !service.requests().empty() && !client.inFlight();
        }));
        EXPECT_EQ(eventOf(service.requests()[0].body)["exception"].toObject()["values"].toArray()[0].toObject()["value"],
                  "The root component did not load");
        EXPECT_EQ(filesIn(folder.path()).size(), status == 500 ? 1 : 0);
    }
}

TEST_F(PendingCrashReportsTest, TheNewestTenAreKept)
{
    // Twelve crash files of earlier runs, oldest first, and one a handler
    // could not finish.
    for (int i = 0; i < 12; ++i) {
        QFile file(folder.filePath(QStringLiteral("%1-100%2.crash").arg(1700000000 + i).arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("quorvel-crash 1\nsignal 11 SIGSEGV\ntime %1\nlog run %2\nend\n")
                       .arg(1700000000 + i)
                       .arg(i)
                       .toUtf8());
    }
    QFile part(folder.filePath(QStringLiteral("1700000099-7.part")));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("quorvel-crash 1\nsig");
    part.close();

    server.goOffline();
    const auto reporter = start();
    const QStringList kept = filesIn(folder.path());
    ASSERT_EQ(kept.size(), PendingCrashReports::kMaxPending);
    for (const QString &name : kept)
        EXPECT_TRUE(name.endsWith(QLatin1String(".envelope"))) << name.toStdString();
    // The two oldest went.
    EXPECT_TRUE(readAll(folder.filePath(kept.first())).contains("run 2"));
    EXPECT_TRUE(readAll(folder.filePath(kept.last())).contains("run 11"));
}

} // namespace
