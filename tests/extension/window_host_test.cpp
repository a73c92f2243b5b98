// The secondary-window host with real children: our own executable started as
// "multi_window <id> <json>", linked back over the local socket, listed,
// closed, and gone when the main window's process is killed. Runs under a
// private X server, where the children show their windows.

#include "log_capture.h"
#include "process_counts.h"
#include "test_support.h"

#include "media/plugins/sub_window_host.h"
#include "media/plugins/window_link.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

using namespace quorvel;

namespace {

using quorvel::test::processGone;

const QString kApp = QStringLiteral(QUORVEL_APP_PATH);
const QString kCanvas = QStringLiteral(R"({"mode":"desktop_canvas"})");

// Sets the program alone; a test that needs other options changes the returned copy.
SubWindowHost::Options appOptions()
{
    SubWindowHost::Options options;
    options.program = kApp;
    return options;
}

// The outer optional tells whether the callback ran, the inner one holds its id. A failure fills
// the outer with an empty inner, so it ends the wait at once with the reason in *error; when the
// wait runs out, *error is left untouched.
std::optional<qint64> create(SubWindowHost &host, int monitor, QString *error = nullptr)
{
    std::optional<std::optional<qint64>> result;
    host.createFullscreenWindow(kCanvas, monitor, [&](std::optional<qint64> id, const QString &why) {
        result = id;
        if (error)
            *error = why;
    });
    if (!test::waitFor([&] { return result.has_value(); }, 60000))
        return std::nullopt;
    return *result;
}

} // namespace

TEST(WindowHost, StartsListsAndClosesRealChildren)
{
    SubWindowHost host(appOptions());
    QString why;
    const auto first = create(host, 0, &why);
    ASSERT_TRUE(first) << why.toStdString();
    const auto second = create(host, 99, &why); // no such monitor: the primary screen
    ASSERT_TRUE(second) << why.toStdString();
    // The identifiers are listed in the order of creation.
    EXPECT_EQ(host.subWindowIds(), (QList<qint64>{*first, *second}));
    // Noted while the children run, because the host reports 0 for a child that has ended.
    const qint64 pids[] = {host.processId(*first), host.processId(*second)};

    host.hide(*first);
    host.show(*first);
    bool done = false;
    host.closeAllSubWindows([&] { done = true; });
    ASSERT_TRUE(test::waitFor([&] { return done; }));
    // The callback is not taken as proof that the children have ended, so the host's list and
    // process numbers are awaited separately.
    ASSERT_TRUE(test::waitFor([&] { return host.subWindowIds().isEmpty() && host.processId(*first) == 0
                                           && host.processId(*second) == 0; }, 30000));
    // Asks about the processes themselves, not the host's own records.
    for (const qint64 pid : pids)
        EXPECT_TRUE(processGone(pid)) << pid;
}

TEST(WindowHost, ClosingAllWithoutWindowsStillPauses)
{
    SubWindowHost::Options options = appOptions();
    options.closePauseMs = 100;
    SubWindowHost host(options);
    // Started before the call, so the measured time covers the whole pause.
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    host.closeAllSubWindows([&] { done = true; });
    // The answer must not come within the call, even with nothing to close.
    EXPECT_FALSE(done);
    ASSERT_TRUE(test::waitFor([&] { return done; }));
    EXPECT_GE(clock.elapsed(), 100);
}

TEST(WindowHost, AHelloWithoutTheTokenIsRefused)
{
    test::LogCapture log;
    SubWindowHost host(appOptions());
    const auto id = create(host, 0);
    ASSERT_TRUE(id);
    // The first line names a real window but a wrong token, so only the token can be the reason to
    // refuse it. The second has no token, and the third is not JSON.
    const QStringList lines = {
        QString::fromUtf8(windowLinkLine({WindowLinkMessage::Kind::Hello, *id, QStringLiteral("guess")})),
        QStringLiteral("{\"hello\":%1}\n").arg(*id),
        QStringLiteral("not json at all\n"),
    };
    for (const QString &line : lines) {
        QLocalSocket intruder;
        // Connecting itself succeeds; the refusal shows as the host dropping the connection after
        // the line.
        intruder.connectToServer(host.serverName());
        ASSERT_TRUE(intruder.waitForConnected(5000));
        intruder.write(line.toUtf8());
        ASSERT_TRUE(test::waitFor([&] { return intruder.state() == QLocalSocket::UnconnectedState; }))
            << line.toStdString();
    }
    // The real window is still listed: a hello that borrowed its identifier neither replaced nor
    // removed it.
    EXPECT_EQ(host.subWindowIds(), QList<qint64>{*id});
    // The server is this user's only.
    EXPECT_FALSE(host.serverName().isEmpty());
    host.close(*id);
    ASSERT_TRUE(test::waitFor([&] { return host.processId(*id) == 0; }, 30000));
}

TEST(WindowHost, AChildQuitsWhenItsMainWindowIsKilled)
{
    QProcess parent;
    // The main window runs in a process of its own, so it can be killed without ending the test.
    parent.start(QStringLiteral(QUORVEL_WINDOW_HOST_HELPER), {kApp});
    ASSERT_TRUE(parent.waitForStarted(10000));
    QByteArray out;
    // Output may arrive in pieces, so it is gathered until the line is complete.
    ASSERT_TRUE(test::waitFor([&] {
        out += parent.readAllStandardOutput();
        return out.contains('\n');
    }, 60000));
    ASSERT_TRUE(out.startsWith("linked ")) << out.toStdString();
    // Skips the 7 characters of "linked " and trims the line end: "linked 4242\n" gives 4242. Text
    // that is not a number gives 0, which the next check catches.
    const qint64 child = out.mid(7).trimmed().toLongLong();
    ASSERT_GT(child, 0);
    EXPECT_FALSE(processGone(child));

    ::kill(pid_t(parent.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the main window had no chance to close its child; the child has
    // to notice by itself.
    parent.waitForFinished(10000);
    EXPECT_TRUE(test::waitFor([&] { return processGone(child); }, 30000));
}

TEST(WindowHost, ABadCommandLineExitsNonZeroAndSaysWhy)
{
    // The second case is valid JSON, but an array, so it tests the demand for an object and not
    // the parsing.
    const struct {
        QStringList arguments;
        const char *said;
    } cases[] = {
        {{"multi_window", "seven", "{}"}, "multi_window: the window identifier \"seven\" is not a number"},
        {{"multi_window", "3", "[1]"}, "multi_window: the window arguments are not a JSON object"},
    };
    for (const auto &c : cases) {
        QProcess child;
        child.start(kApp, c.arguments);
        // A bad command line must end the program by itself; nobody closes it here.
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_NE(child.exitCode(), 0);
        EXPECT_TRUE(child.readAllStandardError().contains(c.said)) << c.said;
    }
}
