// The update check against a loopback manifest server, the updater run
// through a recording runner and through a stand-in updater script, and the
// rules of who shows the update dialog.
#include "app/pc_state/connectivity.h"
#include "app/update/update_service.h"
#include "app/update/updater_runner.h"
#include "base/event_tracking.h"
#include "manifest_server.h"
#include "pc_state_fakes.h"
#include "test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// For the installed 2.1.0 this means "userChoose": the target 2.3.0 is newer, and the minimum
// 2.0.0 is already met.
const QByteArray kManifest = R"({"linux":{"target-version":"2.3.0","min-supported-version":"2.0.0"}})";

// Collects the debug console's "Error getting version" lines.
class ConsoleCapture
{
public:
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture this and
    // the lines live in a static list. The list is emptied here, so each capture starts from zero.
    // Other messages are swallowed while the capture exists.
    ConsoleCapture()
    {
        lines().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            if (message.startsWith(QLatin1String("Error getting version: ")))
                lines() << message;
        });
    }
    // Puts back the handler found at construction, so the capture has to end before anything else
    // expects normal logging.
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler m_previous = nullptr;
};

// Answers what the test says and records every call in order.
class RecordingRunner : public UpdaterRunner
{
public:
    bool exists(const QString &) const override { return present; }
    // Writes the call down before answering, so it is in the list even if done leads to further
    // calls. By default done runs inside this call; with holdCheck it is kept in held, and the
    // service stays busy until the test calls it.
    void run(const QString &program, const QStringList &arguments,
             std::function<void(UpdaterRunResult)> done) override
    {
        calls << QStringLiteral("run ") + program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        if (holdCheck)
            held = std::move(done);
        else
            done(checkResult);
    }
    std::optional<QString> startDetached(const QString &program, const QStringList &arguments) override
    {
        calls << QStringLiteral("start ") + program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        // An empty optional means the program was started; a text is the reason it was not.
        return startError;
    }

    bool present = true;
    bool holdCheck = false;
    std::function<void(UpdaterRunResult)> held;
    // Exit code 0 from the check means an update is available, so by default a run goes on to the
    // installation.
    UpdaterRunResult checkResult{0, {}};
    std::optional<QString> startError;
    QStringList calls;
};

// Holds what a service needs around it. The service made here points to the monitor and the runner
// and its handlers capture this, so a Harness has to outlive every service it makes.
struct Harness {
    explicit Harness(std::optional<ConnectivityResult> connectivity = ConnectivityResult::wifi)
        : monitor(std::make_unique<FakeConnectivitySource>(connectivity), tracker)
    {
        monitor.start();
    }

    // The exit procedure and the quit are written into the same list as the updater calls, so one
    // comparison checks their order as well. They go to the Harness's own runner even when another
    // updater is passed in. The exit procedure calls done at once, which keeps the whole run
    // synchronous.
    std::unique_ptr<UpdateService> make(const QString &manifestUrl, UpdaterRunner *updater = nullptr,
                                         int timeoutMs = UpdateService::kManifestTimeoutMs)
    {
        UpdateService::Parts parts;
        parts.manifestUrl = manifestUrl;
        parts.appVersion = QStringLiteral("2.1.0");
        parts.connectivity = &monitor;
        parts.runner = updater ? updater : &runner;
        parts.updaterPath = QStringLiteral("/opt/quorvel/updater");
        parts.executablePath = QStringLiteral("/opt/quorvel/quorvel-sender");
        parts.exitProcedure = [this](std::function<void()> done) {
            runner.calls << QStringLiteral("exit procedure");
            done();
        };
        parts.quit = [this](int code) { runner.calls << QStringLiteral("quit %1").arg(code); };
        parts.manifestTimeoutMs = timeoutMs;
        return std::make_unique<UpdateService>(std::move(parts));
    }

    // Declared before the monitor because members are initialised in this order and the monitor's
    // constructor takes the tracker.
    EventTracker tracker{nullptr};
    ConnectivityMonitor monitor;
    RecordingRunner runner;
};

// Turns the callback into a return value by waiting for up to 30 seconds. Without an answer the
// result is empty, so the caller's comparison fails instead of hanging.
std::optional<CompareVersionResult> fetch(UpdateService &service)
{
    std::optional<CompareVersionResult> result;
    service.fetchVersionStatus([&](CompareVersionResult r) { result = r; });
    waitFor([&] { return result.has_value(); }, 30000);
    return result;
}

// The order counts: tests compare the joined list. The value after -restartapp is the
// executablePath given to the service, and "restart_mode" belongs to -restartappcmd.
const QStringList kInstallArguments{"/silentall", "-nofreqcheck", "-reducedgui", "-restartapp",
                                    "/opt/quorvel/quorvel-sender", "-restartappcmd", "restart_mode"};

} // namespace

TEST(UpdateCheck, ManifestAnswersFromALoopbackServer)
{
    struct Case {
        const char *name;
        std::function<void(ManifestServer &)> setUp;
        CompareVersionResult expected;
        // Whether the check logs its one error line. An HTTP error status ends quietly, while a
        // successful reply whose manifest cannot be used is logged; both give noUpdate.
        bool consoleLine;
    };
    const std::vector<Case> cases = {
        {"200", [](ManifestServer &s) { s.answer(200, kManifest); }, CompareVersionResult::userChoose, false},
        {"206", [](ManifestServer &s) { s.answer(206, kManifest); }, CompareVersionResult::userChoose, false},
        {"forced",
         [](ManifestServer &s) {
             // The installed 2.1.0 is below the minimum 2.2, so the update is forced. Versions of
             // two numbers are accepted.
             s.answer(200, R"({"linux":{"target-version":"3.0","min-supported-version":"2.2"}})");
         },
         CompareVersionResult::forceUpgrade, false},
        // A minimum for another platform never forces this build.
        {"forced on Windows only",
         [](ManifestServer &s) {
             // The same numbers as the forced case, but without a "linux" entry, so the manifest
             // counts as unusable and is logged.
             s.answer(200, R"({"windows":{"target-version":"3.0","min-supported-version":"2.2"}})");
         },
         CompareVersionResult::noUpdate, true},
        {"404", [](ManifestServer &s) { s.answer(404, kManifest); }, CompareVersionResult::noUpdate, false},
        {"500", [](ManifestServer &s) { s.answer(500, "oops", "text/plain"); }, CompareVersionResult::noUpdate,
         false},
        {"garbage", [](ManifestServer &s) { s.answer(200, "<html>", "text/html"); },
         CompareVersionResult::noUpdate, true},
        {"too few numbers",
         [](ManifestServer &s) {
             // A target of four numbers with a minimum of one: the pair is not compared but ends
             // in noUpdate with a console line.
             s.answer(200, R"({"linux":{"target-version":"2.1.0.1","min-supported-version":"1"}})");
         },
         CompareVersionResult::noUpdate, true},
        {"oversized, announced",
         [](ManifestServer &s) { s.answer(200, QByteArray(kMaxManifestBytes + 1, ' ') + kManifest); },
         CompareVersionResult::noUpdate, true},
        {"oversized, unannounced",
         [](ManifestServer &s) {
             // No Content-Length is sent and the body ends with the connection, so the size shows
             // only while the data arrives. The limit therefore has to hold during reading, not
             // just against the header.
             s.answerRaw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(4 * kMaxManifestBytes, ' ')
                         + kManifest);
         },
         CompareVersionResult::noUpdate, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManifestServer server;
        c.setUp(server);
        Harness h;
        auto service = h.make(server.url());
        // Created after the service and just before the check, so only lines logged from here on
        // are counted.
        ConsoleCapture console;
        EXPECT_EQ(fetch(*service), c.expected);
        // One request for each check, also after an error status or an unusable body: a failed
        // check is not repeated.
        EXPECT_EQ(server.requests, 1);
        EXPECT_EQ(ConsoleCapture::lines().size(), c.consoleLine ? 1 : 0) << ConsoleCapture::lines().join('\n').toStdString();
    }
}

TEST(UpdateCheck, ASilentServerEndsInNoUpdateAfterTheTimeOut)
{
    ManifestServer server;
    server.neverAnswer();
    Harness h;
    // 300 ms is far below the 30 seconds that fetch() waits, so the answer has to come from the
    // service's own time-out.
    auto service = h.make(server.url(), nullptr, 300);
    ConsoleCapture console;
    EXPECT_EQ(fetch(*service), CompareVersionResult::noUpdate);
    EXPECT_EQ(ConsoleCapture::lines().size(), 1);
}

TEST(UpdateCheck, AddressesThatAreNotAskedFor)
{
    Harness h;
    for (const QString &url : {QStringLiteral("http://updates.tessavine.example/m.json"), QString()}) {
        // A placeholder or no address: no request, no console line.
        ConsoleCapture console;
        // The temporary service lives until the end of the full expression, so it is still there
        // while fetch() waits.
        EXPECT_EQ(fetch(*h.make(url)), CompareVersionResult::noUpdate);
        EXPECT_TRUE(ConsoleCapture::lines().isEmpty());
    }
    // Plain HTTP leaves this machine only over https.
    ConsoleCapture console;
    // This address is refused as well, but unlike a placeholder it leaves a console line with the
    // reason.
    EXPECT_EQ(fetch(*h.make(QStringLiteral("http://192.0.2.1/m.json"))), CompareVersionResult::noUpdate);
    ASSERT_EQ(ConsoleCapture::lines().size(), 1);
    EXPECT_TRUE(ConsoleCapture::lines().first().contains("not an https address"));
}

// Follows one run through the service for each answer of the updater: the check with /justcheck,
// then, on exit code 0 only, the exit procedure, the detached installation and the quit. A run
// that stops on the way reports its failure, and the list of calls shows how far it got. When the
// installation cannot start, the exit procedure has already run but no quit follows.
TEST(Updater, ExitCodesAndArguments)
{
    struct Case {
        const char *name;
        bool present;
        UpdaterRunResult check;
        std::optional<QString> startError;
        QStringList calls;
        std::optional<QString> failure; // UpdateFailure::text()
    };
    const QString check = QStringLiteral("run /opt/quorvel/updater /justcheck");
    const QString start = QStringLiteral("start /opt/quorvel/updater ") + kInstallArguments.join(' ');
    const std::vector<Case> cases = {
        {"missing", false, {0, {}}, {}, {}, "UpdateErrorExecption: UpdateError.updaterNotFound null"},
        {"update available", true, {0, {}}, {}, {check, "exit procedure", start, "quit 0"}, std::nullopt},
        {"no update (0xE0000011)", true, {kUpdaterNoUpdateExitCode, {}}, {}, {check},
         "UpdateErrorExecption: UpdateError.unknownError "
         "UpdateErrorExecption: UpdateError.updatesNotAvailable null"},
        {"another code", true, {3, {}}, {}, {check}, "UpdateErrorExecption: UpdateError.unknownError 3"},
        {"negative code", true, {-1, {}}, {}, {check}, "UpdateErrorExecption: UpdateError.unknownError -1"},
        {"cannot run", true, {std::nullopt, "Permission denied"}, {}, {check},
         "UpdateErrorExecption: UpdateError.unknownError Permission denied"},
        {"cannot start the installation", true, {0, {}}, QStringLiteral("No such file"),
         {check, "exit procedure", start}, "UpdateErrorExecption: UpdateError.unknownError No such file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.runner.present = c.present;
        h.runner.checkResult = c.check;
        h.runner.startError = c.startError;
        // Running the updater needs no manifest, so the address stays empty.
        auto service = h.make(QString());
        std::optional<QString> failure;
        // The recording runner answers inside the call, so the calls and the failure are complete
        // when this returns.
        service->runUpdater([&](const UpdateFailure &f) { failure = f.text(); });
        EXPECT_EQ(h.runner.calls, c.calls);
        EXPECT_EQ(failure, c.failure);
    }
}

TEST(Updater, AStandInScriptIsRunByItsPathWithTheExactArguments)
{
    // The script ends with this code on every call. 0 stands for an available update and leads to
    // a second, detached call; 5 stops after the check.
    for (const int code : {0, 5}) {
        SCOPED_TRACE(code);
        // A folder per run: the detached call of one run may still be
        // finishing its last write while the next run starts.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString record = dir.filePath("calls.txt");
        const QString updater = dir.filePath("updater");
        QFile script(updater);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Each call writes its arguments on one line, one per field, so a
        // blank inside an argument would show.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '%1'; done\n"
                                    "echo >> '%1'\nexit %2\n")
                         .arg(record)
                         .arg(code)
                         .toUtf8());
        // Closing writes out the buffered text, and Linux refuses to execute a file that is still
        // open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        ProcessUpdaterRunner runner;
        Harness h;
        UpdateService::Parts parts;
        parts.runner = &runner;
        parts.updaterPath = updater;
        // The blank is deliberate: the path has to arrive as one field, not split into two
        // arguments.
        parts.executablePath = QStringLiteral("/opt/quorvel/quorvel sender");
        bool quit = false;
        parts.quit = [&](int) { quit = true; };
        UpdateService service(std::move(parts));
        std::optional<QString> failure;
        service.runUpdater([&](const UpdateFailure &f) { failure = f.text(); });

        QStringList expected{"[/justcheck]"};
        if (code == 0) {
            // The quit comes after the detached start, but the script may still be writing then,
            // so the record is waited for separately below.
            ASSERT_TRUE(waitFor([&] { return quit; }));
            expected << "[/silentall][-nofreqcheck][-reducedgui][-restartapp][/opt/quorvel/quorvel "
                        "sender][-restartappcmd][restart_mode]";
        } else {
            ASSERT_TRUE(waitFor([&] { return failure.has_value(); }));
            EXPECT_EQ(*failure, "UpdateErrorExecption: UpdateError.unknownError 5");
        }
        // The script writes a call field by field, so wait for whole lines.
        const auto calls = [&] {
            // Reads the record afresh on each try. Text without a final line break is a call still
            // being written and counts as no calls yet, so half a line is never compared.
            QFile file(record);
            if (!file.open(QIODevice::ReadOnly))
                return QStringList();
            const QString text = QString::fromUtf8(file.readAll());
            return text.endsWith('\n') ? text.trimmed().split('\n') : QStringList();
        };
        // The result is ignored on purpose: after a time-out the comparison below prints what was
        // really recorded.
        waitFor([&] { return calls() == expected; });
        EXPECT_EQ(calls(), expected);
    }
    // A bare name would be looked up on PATH: refused.
    ProcessUpdaterRunner runner;
    EXPECT_FALSE(runner.exists(QStringLiteral("sh")));
    // A returned text means the start was refused; exists() gives the matching answer for the same
    // name.
    EXPECT_TRUE(runner.startDetached(QStringLiteral("sh"), {}).has_value());
}

TEST(UpdateDialogs, TheHomePageChecksOncePerPageAndOnlyOnline)
{
    ManifestServer server;
    server.answer(200, kManifest);
    Harness h;
    auto service = h.make(server.url());
    QSignalSpy shown(service.get(), &UpdateService::updateDialogRequested);

    QObject page;
    // Nothing but the page object is passed, so the page's identity decides whether a check was
    // already made. The second call with the same object sends no request.
    service->checkForHomePage(&page);
    service->checkForHomePage(&page); // a rebuild of the same page
    ASSERT_TRUE(waitFor([&] { return shown.count() == 1; }));
    EXPECT_EQ(shown.first().first().toString(), "userChoose");
    // No QML is loaded here, so the test itself tells the service that the dialog was closed.
    service->updateDialogClosed(); // "Later"
    QTest::qWait(50);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(shown.count(), 1);

    // A page that has gone shows nothing.
    auto gone = std::make_unique<QObject>();
    // A new page object gets a check of its own. Its request still reaches the server after the
    // page is destroyed, but the answer is dropped.
    service->checkForHomePage(gone.get());
    gone.reset();
    ASSERT_TRUE(waitFor([&] { return server.requests == 2; }));
    QTest::qWait(100);
    EXPECT_EQ(shown.count(), 1);

    // Offline: no check at all.
    Harness offline(ConnectivityResult::none);
    auto offlineService = offline.make(server.url());
    QObject another;
    offlineService->checkForHomePage(&another);
    QTest::qWait(50);
    // Still the two requests from before: being offline stops the check before anything is sent.
    EXPECT_EQ(server.requests, 2);
}

TEST(UpdateDialogs, TheSettingsCheckShowsEveryResultAndOneDialogAtATime)
{
    ManifestServer server;
    // A 404 gives noUpdate. The settings page shows that too, because there the person asked for
    // the check and expects an answer.
    server.answer(404, "");
    Harness h;
    auto service = h.make(server.url());
    QSignalSpy shown(service.get(), &UpdateService::updateDialogRequested);
    QObject row;
    service->checkForSettings(&row);
    ASSERT_TRUE(waitFor([&] { return shown.count() == 1; }));
    EXPECT_EQ(shown.last().first().toString(), "noUpdate");
    EXPECT_TRUE(service->updateDialogShowing());

    // A check finishing while the dialog is open shows no second one.
    service->checkForSettings(&row);
    // The second request does go out; it is the result that is held back, as the dialog is decided
    // when the check finishes.
    ASSERT_TRUE(waitFor([&] { return server.requests == 2; }));
    QTest::qWait(100);
    EXPECT_EQ(shown.count(), 1);

    service->updateDialogClosed();
    Harness offline(ConnectivityResult::none);
    auto offlineService = offline.make(server.url());
    QSignalSpy offlineShown(offlineService.get(), &UpdateService::updateDialogRequested);
    offlineService->checkForSettings(&row);
    // Checked without waiting: offline, the dialog is requested inside the call itself.
    ASSERT_EQ(offlineShown.count(), 1);
    EXPECT_EQ(offlineShown.first().first().toString(), "noNetwork");
    EXPECT_EQ(server.requests, 2);

    // No manifest address (none, or a placeholder): no check is made, and the
    // dialog says so instead of "up to date"; offline, the missing network is
    // said first.
    for (const QString &url : {QString(), QStringLiteral("https://updates.tessavine.example/m.json")}) {
        // Four combinations: either unusable address gives "notConfigured" with the online Harness
        // and "noNetwork" with the offline one.
        for (Harness *harness : {&h, &offline}) {
            auto unconfigured = harness->make(url);
            QSignalSpy unconfiguredShown(unconfigured.get(), &UpdateService::updateDialogRequested);
            unconfigured->checkForSettings(&row);
            ASSERT_EQ(unconfiguredShown.count(), 1);
            EXPECT_EQ(unconfiguredShown.first().first().toString(),
                      harness == &offline ? "noNetwork" : "notConfigured");
            // The home page's check stays silent.
            QObject page;
            // The settings dialog is reported closed first. Otherwise the home page's silence
            // could come from the rule of one dialog at a time and would prove nothing.
            unconfigured->updateDialogClosed();
            unconfigured->checkForHomePage(&page);
            QTest::qWait(20);
            EXPECT_EQ(unconfiguredShown.count(), 1);
        }
    }
    // None of the unconfigured or offline services reached the server, so the count has not moved
    // since the second settings check.
    EXPECT_EQ(server.requests, 2);
}

TEST(UpdateDialogs, ExitWithoutAnUpdaterRunsTheExitProcedureThenQuits)
{
    Harness h;
    h.runner.present = false;
    auto service = h.make(QString());
    EXPECT_FALSE(service->updaterInstalled());
    service->exitWithoutUpdate();
    // The exit procedure has to finish before the quit, and the updater is not called at all.
    EXPECT_EQ(h.runner.calls, (QStringList{"exit procedure", "quit 0"}));
    h.runner.present = true;
    // The same service sees the change, so it asks the runner on each call and does not keep an
    // earlier answer.
    EXPECT_TRUE(service->updaterInstalled());
}

TEST(UpdateDialogs, AFailedUpdateIsAskedToBeShownAndARunIsNotRepeatedWhileBusy)
{
    Harness h;
    // Holding the answer keeps the first run open, which is the only way to press a second time
    // while the service is busy.
    h.runner.holdCheck = true;
    h.runner.checkResult = {7, {}};
    auto service = h.make(QString());
    QSignalSpy failures(service.get(), &UpdateService::failureDialogRequested);
    service->update();
    service->update(); // a second press while the updater answers
    EXPECT_TRUE(service->updating());
    ASSERT_EQ(h.runner.calls.size(), 1);
    // Delivers the held answer by hand. Exit code 7 has no meaning of its own to the service, so
    // it becomes "unknownError" with "7" as the description.
    h.runner.held(h.runner.checkResult);
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.first().at(0).toString(), "unknownError");
    EXPECT_EQ(failures.first().at(1).toString(), "7");
    // The busy state ends with the failure, so the person can try again.
    EXPECT_FALSE(service->updating());
}
