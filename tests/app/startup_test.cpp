/*
 * Runs the program's start-up from its arguments to a shown window, with recording services in
 * place of the real ones. StartupTest builds the stores in a temporary folder and hands them with
 * RecordingServices to AppStartup. Services, telemetry and analytics append to one Recorder, so
 * the order of steps across them can be compared as one list of strings. Separate tests cover
 * argument parsing, file permissions, the window's geometry and the terminate handler. The test
 * that reads the exported log has to be the first start-up of the process, because it expects that
 * no log buffer exists yet.
 */
#include "app/app_config.h"
#include "app/app_link.h"
#include "app/composition.h"
#include "media/media_facade.h"
#include "media/rtc/rtc_sender.h"
#include "connection/presentation/present_controller.h"
#include "base/app_instance_id.h"
#include "base/debug_switches.h"
#include "base/display_code_store.h"
#include "base/eula_preference.h"
#include "base/event_tracking.h"
#include "base/log_buffer.h"
#include "base/log_share.h"
#include "base/preferences.h"
#include "app/startup.h"
#include "app/startup_services.h"
#include "base/uncaught_errors.h"
#include "log_capture.h"
#include "pc_state_fakes.h"
#include "qt_printers.h"
#include "screenshots.h"
#include "test_support.h"

#include <QDir>
#include <QPromise>
#include <QQuickItem>
#include <QFile>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <thread>

using namespace quorvel;

namespace {

// Keeps every test of this binary away from the user's folders and store.
class IsolatedFolders : public ::testing::Environment
{
public:
    // Test mode makes QStandardPaths give separate test folders, and the default store file goes
    // into a temporary one. GoogleTest calls this once, before the first test, so code in static
    // initialisers runs too early to be covered by it.
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        Preferences::setStoreFile(m_dir.filePath(QStringLiteral("preferences.ini")));
    }
    QTemporaryDir m_dir;
};
// GoogleTest owns the environment from here on and deletes it itself. The variable exists only to
// run the registration while statics are initialised and is not read, hence maybe_unused.
[[maybe_unused]] auto *const g_env = ::testing::AddGlobalTestEnvironment(new IsolatedFolders);

struct Recorder {
    QStringList calls;
};

class RecordingTelemetry : public TelemetryClient
{
public:
    explicit RecordingTelemetry(Recorder &r) : m_r(r) {}
    void trackEvent(const QString &name, const EventProperties &properties, const QDateTime &) override
    {
        m_r.calls << "telemetry.track " + name;
        events.push_back({name, properties});
    }
    std::vector<std::pair<QString, EventProperties>> events;

private:
    Recorder &m_r;
};

class RecordingAnalytics : public StandInAnalyticsClient
{
public:
    explicit RecordingAnalytics(Recorder &r) : m_r(r) {}
    void configure(const QString &apiKey, const QString &version, const TelemetryDeviceInfo &device,
                   const QString &deviceId, const QString &userId) override
    {
        m_r.calls << QStringLiteral("analytics.configure %1 %2 %3 device=%4 user=%5")
                         .arg(apiKey, version, device.osName, deviceId, userId);
    }
    void track(const QString &name, EventCategory, const EventProperties &, const QVariant &) override
    {
        m_r.calls << "analytics.track " + name;
    }

private:
    Recorder &m_r;
};

// Records each call with what the start-up had done by then.
class RecordingServices : public StartupServices
{
public:
    // Keeps references, not copies: each call reads what the holders contain at that moment, which
    // is how the list shows what was loaded by then.
    RecordingServices(Recorder &r, const EulaPreference &eula, const AppInstanceId &id,
                      const DisplayCodeStore &store)
        : m_r(r), m_eula(eula), m_id(id), m_store(store)
    {
    }
    void initCrashReporting(const CrashReportConfig &config) override
    {
        m_r.calls << "initCrashReporting " + config.environment;
    }
    void setCrashReportUser(const QString &id) override
    {
        // The identity is random, so the list records whether it matched, as 1 or 0, and the
        // expected text can stay fixed.
        m_r.calls << QStringLiteral("setCrashReportUser %1").arg(id == m_id.instanceId());
    }
    void captureCrashReport(const QString &error, const QString &) override
    {
        m_r.calls << "captureCrashReport " + error;
    }
    void initVirtualDisplay() override
    {
        // eulaLoaded is 1 when the licence no longer has to be shown, which the fixture arranges
        // by storing app_showEULA=false. id is the length of the identity: 36 once it is there, 0
        // if this step ran before it was loaded.
        m_r.calls << QStringLiteral("initVirtualDisplay eulaLoaded=%1 id=%2")
                         .arg(!m_eula.showEula())
                         .arg(m_id.instanceId().size());
        // Thrown after the call is recorded, so the list still shows where a failing run broke
        // off.
        if (failVirtualDisplay)
            throw std::runtime_error("plug-in missing");
    }
    TelemetryDeviceInfo readDeviceInfo() override
    {
        m_r.calls << "readDeviceInfo";
        return {"linux", "en_US", {}, "test"};
    }
    std::shared_ptr<TelemetryClient> setUpApplicationInsights(const QString &version,
                                                              const TelemetryDeviceInfo &,
                                                              const QString &sessionId,
                                                              const QString &instanceId) override
    {
        m_r.calls << QStringLiteral("setUpApplicationInsights %1 session=%2 instance=%3")
                         .arg(version)
                         .arg(sessionId.size())
                         .arg(instanceId == m_id.instanceId());
        return telemetry;
    }
    std::shared_ptr<const EncoderProfiles> loadEncoderProfiles(const QStringList &arguments) override
    {
        // startup is null until makeStartup() sets it, and both flags are then recorded as 0.
        // store=1 says that the display code database is already open when the profiles are
        // loaded.
        m_r.calls << QStringLiteral("loadEncoderProfiles [%1] ice=%2 overlay=%3 store=%4")
                         .arg(arguments.join(' '))
                         .arg(startup && startup->debugFlags().iceGatheringContinually)
                         .arg(startup && startup->debugFlags().showDebugOverlay)
                         .arg(m_store.isOpen());
        return nullptr;
    }
    std::unique_ptr<ScreenStateSource> createScreenStateSource() override
    {
        m_r.calls << "createScreenStateSource";
        return std::make_unique<test::FakeScreenStateSource>();
    }
    std::unique_ptr<ConnectivitySource> createConnectivitySource() override
    {
        m_r.calls << "createConnectivitySource";
        return std::make_unique<test::FakeConnectivitySource>();
    }
    std::unique_ptr<DisplayInhibitor> createDisplayInhibitor() override
    {
        m_r.calls << "createDisplayInhibitor";
        return std::make_unique<test::FakeDisplayInhibitor>();
    }
    AudioOutputSwitcher *createAudioOutputSwitcher(QObject *) override
    {
        m_r.calls << "createAudioOutputSwitcher";
        return nullptr;
    }
    RtcSender *createRtcSender(QObject *parent) override
    {
        m_r.calls << "createRtcSender";
        return new RtcSender(parent);
    }
    // Finished at once unless a test holds the patterns back.
    QFuture<void> loadHyphenationPatterns() override
    {
        // With patternLoad set, the future is started but not finished, so the pages wait until
        // the test calls finish() on that promise. Without it the load is over before the caller
        // looks at the future.
        if (!patternLoad)
            return QtFuture::makeReadyFuture();
        patternLoad->start();
        return patternLoad->future();
    }

    bool failVirtualDisplay = false;
    std::unique_ptr<QPromise<void>> patternLoad;
    std::shared_ptr<RecordingTelemetry> telemetry;
    const AppStartup *startup = nullptr; // whose debug flags are recorded

private:
    Recorder &m_r;
    const EulaPreference &m_eula;
    const AppInstanceId &m_id;
    const DisplayCodeStore &m_store;
};

class StartupTest : public ::testing::Test
{
protected:
    StartupTest()
        : prefs(dir.filePath("prefs.ini")), eula(prefs), instanceId(prefs), store(nullptr),
          analytics(std::make_shared<RecordingAnalytics>(rec)), tracker(analytics),
          services(rec, eula, instanceId, store)
    {
        // With app_showEULA off the start-up goes past the licence page. The two debug flags are
        // set against their defaults, which are true for IceGatheringContinually and false for
        // ShowDebugOverlay, so ice=0 overlay=1 in the recorded line shows that the stored values
        // were read.
        prefs.setBool("app_showEULA", false);
        prefs.setBool("IceGatheringContinually", false);
        prefs.setBool("ShowDebugOverlay", true);
        services.telemetry = std::make_shared<RecordingTelemetry>(rec);
    }

    std::unique_ptr<AppStartup> makeStartup()
    {
        auto startup = std::make_unique<AppStartup>(StartupEnvironment{services, tracker, prefs, eula,
                                                                       instanceId, store, dir.path(),
                                                                       dir.filePath("none.ini")});
        // Set before startApp() runs, because loadEncoderProfiles() reads the debug flags through
        // it. It is a plain pointer, valid only while the returned start-up lives.
        services.startup = startup.get();
        return startup;
    }

    Flavor flavor() const { return productionFlavor(dir.filePath("none.ini")); }

    // Members are built in this order: prefs needs dir, the holders need prefs, analytics and
    // services need rec, and services refers to eula, instanceId and store. Destruction runs in
    // reverse, so the temporary folder is removed last, after the objects that keep files in it.
    QTemporaryDir dir;
    Preferences prefs;
    EulaPreference eula;
    AppInstanceId instanceId;
    DisplayCodeStore store;
    Recorder rec;
    std::shared_ptr<RecordingAnalytics> analytics;
    EventTracker tracker;
    RecordingServices services;
};

} // namespace

TEST(WindowArguments, ParsesBothBranches)
{
    using Kind = WindowArguments::Kind;
    // multi_window counts only as the first argument: after --selected-profile it is a plain value
    // and the main window opens. The id must be a whole number that fits in 64 bits, so 7x and the
    // long row of nines are malformed. The third argument may be missing or empty, but otherwise
    // has to be a complete JSON object; an array, a string or a cut-off object is refused.
    struct Case {
        QStringList args;
        Kind kind;
        qint64 id;
        QString mode;
    } cases[] = {
        {{}, Kind::MainWindow, 0, {}},
        {{"--profiles", "profiles.json"}, Kind::MainWindow, 0, {}},
        {{"--selected-profile", "multi_window"}, Kind::MainWindow, 0, {}},
        {{"multi_window", "7", ""}, Kind::SecondaryWindow, 7, {}},
        {{"multi_window", "7", R"({"mode":"desktop_canvas"})"}, Kind::SecondaryWindow, 7, "desktop_canvas"},
        {{"multi_window", "12", R"({"mode":"other","x":1})"}, Kind::SecondaryWindow, 12, "other"},
        {{"multi_window", "3"}, Kind::SecondaryWindow, 3, {}},
        {{"multi_window"}, Kind::Malformed, 0, {}},
        {{"multi_window", "seven", ""}, Kind::Malformed, 0, {}},
        {{"multi_window", "7x", ""}, Kind::Malformed, 0, {}},
        {{"multi_window", "", ""}, Kind::Malformed, 0, {}},
        {{"multi_window", "99999999999999999999999", ""}, Kind::Malformed, 0, {}},
        {{"multi_window", "7", "[1,2]"}, Kind::Malformed, 0, {}},
        {{"multi_window", "7", "{\"mode\":"}, Kind::Malformed, 0, {}},
        {{"multi_window", "7", "\"desktop_canvas\""}, Kind::Malformed, 0, {}},
    };
    for (const auto &c : cases) {
        const WindowArguments parsed = parseWindowArguments(c.args);
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.kind, c.kind) << label;
        EXPECT_EQ(parsed.error.isEmpty(), c.kind != Kind::Malformed) << label;
        if (c.kind == Kind::SecondaryWindow) {
            EXPECT_EQ(parsed.windowId, c.id) << label;
            EXPECT_EQ(parsed.arguments.value("mode").toString(), c.mode) << label;
        }
    }
}

// First of the start-ups in this binary: the root component's holders log
// their first load here.
TEST_F(StartupTest, TheExportedLogHoldsTheStartUpLinesInOrder)
{
    // The single-instance check runs before the start-up makes the log buffer:
    // its refusal of a socket folder another user could reach is kept.
    initLogging();
    QTemporaryDir loose;
    // Full rights for the owner plus read and search for others, which is mode 0705. The link
    // below, named with the user's number, leads back to this same folder, so a lookup through it
    // ends at the same loose permissions.
    ASSERT_TRUE(QFile::setPermissions(loose.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                        | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString own = loose.filePath(QStringLiteral("quorvel-sender-%1").arg(::geteuid()));
    ASSERT_TRUE(QFile::link(loose.path(), own));
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(loose.path()));
        qputenv("TMPDIR", QFile::encodeName(loose.path()));
        EXPECT_TRUE(appLinkSocketFolder().isEmpty());
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", tmp);
    }
    // With no buffer yet, the warning just logged has to be carried over into the one that
    // startApp() makes. If a buffer already existed, that path would not be tried.
    ASSERT_EQ(logBuffer(), nullptr);

    StandInStartupServices standIns;
    EventTracker standInTracker(nullptr);
    AppStartup real({standIns, standInTracker, prefs, eula, instanceId, store, dir.path(), {}});
    ASSERT_TRUE(real.startApp({}, flavor()));
    // The text scale's lines can arrive after startApp() has returned, so an export made at once
    // could miss them.
    ASSERT_TRUE(test::waitFor([] {
        return logBuffer() && logBuffer()->lines().join('\n').contains("TextScaleProvider: TextSizeOption.");
    }));

    struct Sheet : ShareSheet {
        // Reports success without passing the file on; the test then reads quorvel-logs.txt from
        // dir itself.
        Result shareFile(const QString &, const QString &) override { return {true, "success", {}}; }
    } sheet;
    ASSERT_TRUE(shareLogFile({&sheet, dir.path(), nullptr}));
    QFile file(QDir(dir.path()).filePath("quorvel-logs.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());

    const char *inOrder[] = {
        "WARNING App links: the socket folder cannot be used, links are not handed over",
        "INFO Virtual display: ",
        "INFO Analytics: stand-in client",
        "INFO Telemetry (events are logged at FINE): stand-in",
        "INFO Track event: launch",
        "INFO Crash report user: stand-in",
        "INFO Encoder profiles: 2 loaded, selected video_quality_first",
        "INFO Connectivity: ",
        "INFO TextScaleProvider: _load",
        "INFO TextScaleProvider: TextSizeOption.normal",
        "INFO Writing logs to ",
    };
    // Each search starts where the previous line was found, so a line that stands only before that
    // point counts as missing. After a miss, at stays put, and the remaining lines are still
    // checked against the last good position.
    qsizetype at = 0;
    for (const char *line : inOrder) {
        const qsizetype found = log.indexOf(QLatin1String(line), at);
        EXPECT_GE(found, 0) << line << "\n" << log.toStdString();
        if (found >= 0)
            at = found;
    }
}

TEST_F(StartupTest, MainWindowStartsEverythingInOrderAndShowsTheWindow)
{
    auto startup = makeStartup();
    ASSERT_TRUE(startup->startApp({"--profiles", "p.json"}, flavor()));

    const QString id = instanceId.instanceId();
    ASSERT_EQ(id.size(), 36);
    // readDeviceInfo comes twice, once ahead of analytics and once ahead of telemetry. Both are
    // set up before the launch event, which goes to telemetry first and analytics second. Moving a
    // step in the start-up changes this list even if each step still works alone.
    const QStringList expected{
        "initCrashReporting prod",
        "initVirtualDisplay eulaLoaded=1 id=36",
        "readDeviceInfo",
        "analytics.configure 00000000000000000000000000000000 0.1.0 linux device=" + id + " user=",
        "readDeviceInfo",
        "setUpApplicationInsights 0.1.0 session=36 instance=1",
        "telemetry.track launch",
        "analytics.track launch",
        "setCrashReportUser 1",
        "loadEncoderProfiles [--profiles p.json] ice=0 overlay=1 store=1",
        "createScreenStateSource",
        "createConnectivitySource",
        "createAudioOutputSwitcher",
        "createRtcSender",
        "createDisplayInhibitor",
    };
    EXPECT_EQ(rec.calls, expected);

    // "launch" carries the identities set up with telemetry.
    ASSERT_EQ(services.telemetry->events.size(), 1u);
    const EventProperties &launch = services.telemetry->events[0].second;
    EXPECT_EQ(launch.keys(), (QStringList{"instance_id", "session_id", "category"}));
    EXPECT_EQ(launch.value("instance_id").toString(), id);
    EXPECT_EQ(launch.value("session_id").toString(), startup->sessionId());
    EXPECT_EQ(launch.value("category").toString(), "system");

    AppConfig *config = startup->appConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->receiverServicePort(), 5100);
    EXPECT_EQ(config->appVersion(), "0.1.0");
    EXPECT_EQ(config->flavor().name, "production");

    QQuickWindow *window = startup->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), "Quorvel Sender");
    EXPECT_EQ(window->size(), QSize(640, 480));
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));
    EXPECT_EQ(window->color().alpha(), 0);
    const QRect area = window->screen()->availableGeometry();
    // Centred in the free area of the screen: for one of 1920 by 1040 at the origin that is ((1920
    // - 640) / 2, (1040 - 480) / 2) = (640, 280). Adding topLeft() matters when the area does not
    // begin at the origin, for example beside a panel.
    EXPECT_EQ(window->position(), area.topLeft() + QPoint((area.width() - 640) / 2, (area.height() - 480) / 2));

    // The composition root made the app-wide objects once, the audio switcher
    // first (its making restores a sound output an unclean exit left behind),
    // and handed them to the pages.
    ASSERT_NE(startup->composition(), nullptr);
    EXPECT_EQ(startup->composition()->rtcSender()->parent(), startup->composition());
    // Evaluated in the window's own QML context, so the name resolves as it does there, and the
    // pointer comparison shows that it is the composition's object and not a second instance.
    QQmlExpression media(qmlContext(window), window, QStringLiteral("Media"));
    EXPECT_EQ(media.evaluate().value<QObject *>(), &startup->composition()->media());
    QQmlExpression controller(qmlContext(window), window, QStringLiteral("PresentController"));
    EXPECT_EQ(controller.evaluate().value<QObject *>(), &startup->composition()->presentController());
}

// The first page after the splash shows a progress circle, and nothing of its
// content, until the hyphenation patterns have loaded.
void expectWaitForPatterns(AppStartup &startup, QPromise<void> &load, const QString &content)
{
    QQuickWindow *window = startup.mainWindow();
    ASSERT_NE(window, nullptr);
    // Several items can share an object name, and one visible item is enough. isVisible() is also
    // false while a parent is hidden, so content that is built but hidden under its page does not
    // count as shown.
    const auto shown = [window](const QString &name) {
        const auto items = window->findChildren<QQuickItem *>(name);
        return std::any_of(items.begin(), items.end(), [](QQuickItem *item) { return item->isVisible(); });
    };
    ASSERT_TRUE(test::waitFor([&] { return shown("hyphenationWait"); }));
    EXPECT_FALSE(shown(content));
    test::saveScreenshot(window, QStringLiteral("hyphenation_wait_") + content);

    // Up to here the load is pending. Finishing the promise is what lets the page replace the wait
    // with its content, so the checks of the waiting state have to stay above this line.
    load.finish();
    EXPECT_TRUE(test::waitFor([&] { return shown(content); }));
    EXPECT_FALSE(shown("hyphenationWait"));
}

TEST_F(StartupTest, TheHomePageWaitsForTheHyphenationPatterns)
{
    services.patternLoad = std::make_unique<QPromise<void>>();
    auto startup = makeStartup();
    ASSERT_TRUE(startup->startApp({}, flavor()));
    expectWaitForPatterns(*startup, *services.patternLoad, QStringLiteral("v3_qa_main_page"));
}

TEST_F(StartupTest, TheLicencePageWaitsForTheHyphenationPatterns)
{
    prefs.setBool("app_showEULA", true);
    services.patternLoad = std::make_unique<QPromise<void>>();
    auto startup = makeStartup();
    ASSERT_TRUE(startup->startApp({}, flavor()));
    expectWaitForPatterns(*startup, *services.patternLoad, QStringLiteral("eulaCard"));
}

// Saved codes, the identity and the exported log are for the person who runs
// the program: made private on a fresh start, and loose ones left by earlier
// builds tightened at the next.
TEST_F(StartupTest, TheProgramsFoldersAndFilesAreForItsUserOnly)
{
    auto startup = makeStartup();
    ASSERT_TRUE(startup->startApp({}, flavor()));
    struct Sheet : ShareSheet {
        Result shareFile(const QString &, const QString &) override { return {true, "success", {}}; }
    } sheet;
    ASSERT_TRUE(shareLogFile({&sheet, dir.path(), nullptr}));

    const QDir at(dir.path());
    const struct {
        QString path;
        unsigned mode;
    } expected[] = {
        {at.path(), 0700},
        {at.filePath("prefs.ini"), 0600},
        {at.filePath("display_code_db"), 0700},
        {at.filePath("display_code_db/display_code.sqlite"), 0600},
        {at.filePath("quorvel-logs.txt"), 0600},
    };
    // The mask 07777 keeps the setuid, setgid and sticky bits as well, so a stray one of those
    // fails too. 01000 stands for a path that stat() cannot read; it equals none of the expected
    // modes, so a missing file fails the comparison.
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 01000u;
    };
    for (const auto &[path, mode] : expected)
        EXPECT_EQ(modeOf(path), mode) << "fresh: " << path.toStdString();

    // Loosens the folders to 0755 and the files to 0644. The store, the database and the export
    // are then opened or written once more, and after that each path must be back at its private
    // mode.
    for (const auto &[path, mode] : expected)
        ::chmod(QFile::encodeName(path).constData(), mode == 0700 ? 0755 : 0644);
    Preferences again(at.filePath("prefs.ini"));
    DisplayCodeStore reopened(nullptr);
    ASSERT_TRUE(reopened.openDatabase(dir.path()));
    ASSERT_TRUE(shareLogFile({&sheet, dir.path(), nullptr}));
    for (const auto &[path, mode] : expected)
        EXPECT_EQ(modeOf(path), mode) << "tightened: " << path.toStdString();
}

TEST_F(StartupTest, AFailingStepIsReportedAndTheStartUpGoesOn)
{
    services.failVirtualDisplay = true;
    test::LogCapture log;
    auto startup = makeStartup();
    ASSERT_TRUE(startup->startApp({}, flavor()));

    // The call is recorded before it throws, so it stands directly in front of its report. The
    // entry behind the report is the next step of the start-up, which shows that the exception
    // ended only the one step.
    const qsizetype failed = rec.calls.indexOf("captureCrashReport plug-in missing");
    ASSERT_GE(failed, 0) << rec.calls.join('\n').toStdString();
    EXPECT_TRUE(rec.calls[failed - 1].startsWith("initVirtualDisplay"));
    EXPECT_TRUE(rec.calls[failed + 1].startsWith("readDeviceInfo"));
    bool warned = false;
    for (const auto &record : log.records()) {
        if (record.level == LogLevel::Warning && record.message == "Unhandled exception") {
            // The checks in this branch prove nothing if no record matches, so the flag makes a
            // missing warning fail as well.
            warned = true;
            EXPECT_EQ(record.error, "plug-in missing");
            EXPECT_FALSE(record.stackTrace.isEmpty());
        }
    }
    EXPECT_TRUE(warned);
    ASSERT_NE(startup->mainWindow(), nullptr);
    EXPECT_TRUE(startup->mainWindow()->isVisible());
}

TEST_F(StartupTest, ADesktopCanvasStartShowsTheAnnotationWindowAndNothingElse)
{
    auto startup = makeStartup();
    ASSERT_TRUE(startup->startApp({"multi_window", "7", R"({"mode":"desktop_canvas"})"}, flavor()));
    // Crash reporting is the only recorded service that a canvas window uses. The empty identity
    // checked below shows that it is neither loaded nor created in such a start.
    EXPECT_EQ(rec.calls, QStringList{"initCrashReporting prod"});
    ASSERT_NE(startup->secondaryWindow(), nullptr);
    EXPECT_TRUE(startup->secondaryWindow()->isVisible());
    EXPECT_EQ(startup->secondaryWindow()->title(), "Annotation App");
    EXPECT_NE(startup->secondaryWindow()->findChild<QObject *>(QStringLiteral("annotationToolbar")), nullptr)
        << "the canvas with its toolbar, not an empty window";
    EXPECT_EQ(startup->mainWindow(), nullptr);
    EXPECT_TRUE(instanceId.instanceId().isEmpty());
}

TEST_F(StartupTest, OtherSecondaryWindowStartsShowNothing)
{
    for (const QStringList &args : {QStringList{"multi_window", "7", ""},
                                    QStringList{"multi_window", "7", R"({"mode":"other"})"}}) {
        // rec belongs to the fixture and outlives each start-up, so the second round would
        // otherwise still hold the first one's call.
        rec.calls.clear();
        auto startup = makeStartup();
        // True although nothing is shown: a missing or unknown mode ends quietly, unlike malformed
        // arguments, for which startApp() returns false.
        EXPECT_TRUE(startup->startApp(args, flavor()));
        EXPECT_EQ(rec.calls, QStringList{"initCrashReporting prod"});
        EXPECT_EQ(startup->secondaryWindow(), nullptr);
        EXPECT_EQ(startup->mainWindow(), nullptr);
    }
}

TEST_F(StartupTest, AMalformedSecondaryWindowStartFailsWithTheReason)
{
    for (const QStringList &args : {QStringList{"multi_window", "seven", ""},
                                    QStringList{"multi_window", "7", "[]"}}) {
        rec.calls.clear();
        test::LogCapture log;
        auto startup = makeStartup();
        EXPECT_FALSE(startup->startApp(args, flavor()));
        // The two calls are initCrashReporting and the report itself: crash reporting is up before
        // the arguments are judged, so that their failure can be sent. Asserting the size also
        // guards the index below.
        ASSERT_EQ(rec.calls.size(), 2);
        EXPECT_TRUE(rec.calls[1].startsWith("captureCrashReport multi_window: ")) << rec.calls[1].toStdString();
        ASSERT_FALSE(log.records().empty());
        EXPECT_EQ(log.records().back().message, "Unhandled exception");
        EXPECT_EQ(startup->secondaryWindow(), nullptr);
        EXPECT_EQ(startup->mainWindow(), nullptr);
    }
}

TEST(MainWindow, LeavesMaximisedOrMinimisedStatesAndShowsAt640x480)
{
    for (const Qt::WindowStates state : {Qt::WindowStates(Qt::WindowMaximized),
                                         Qt::WindowStates(Qt::WindowMinimized),
                                         Qt::WindowStates(Qt::WindowFullScreen)}) {
        QQuickWindow window;
        window.resize(300, 200);
        window.setWindowStates(state);
        prepareAndShowMainWindow(&window);
        EXPECT_EQ(window.windowStates(), Qt::WindowNoState);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.size(), QSize(640, 480));
        EXPECT_EQ(window.minimumSize(), QSize(640, 480));
    }
}

TEST(UncaughtErrors, TerminateReportsTheExceptionBeforeAborting)
{
    // The threadsafe style starts the test binary anew for the child. A bare fork copies only the
    // calling thread, and a lock held by another thread at that moment would stay locked in the
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so its sink and terminate handler do not reach the
    // other tests. EXPECT_DEATH matches the child's stderr, which is why the sink prints there.
    // The pattern wants the log line first and #0, the start of the stack trace, on the line after
    // it.
    EXPECT_DEATH(
        {
            addLogSink([](const LogRecord &record) {
                std::fprintf(stderr, "%s\n", qPrintable(formatLogRecord(record)));
            });
            installTerminateHandler();
            // An exception leaving a thread's body ends in std::terminate.
            std::thread([] { throw std::runtime_error("boom"); }).join();
        },
        "WARNING Unhandled exception boom\n#0 ");
}
