/*
 * Turns the command line into one of three running windows (main, secondary or overlay) or a
 * malformed-arguments error. startApp() parses first, sets up crash reporting for every kind, then
 * branches. The main window's path runs a fixed series of guarded steps whose results, kept in
 * locals and members, feed the configuration and the Composition, which is provided to the QML
 * engine before the root component loads. Secondary and overlay windows skip all that and need
 * only the event tracker and their own controller or state. Success of the main path is judged by
 * one thing alone: whether m_mainWindow is set.
 */
#include "app/startup.h"

#include "app/app_config.h"
#include "app/command_line.h"
#include "app/composition.h"
#include "app/overlay_annotation_start.h"
#include "app/pc_state/connectivity.h"
#include "app/pc_state/screen_state.h"
#include "base/app_instance_id.h"
#include "base/debug_switches.h"
#include "base/display_code_store.h"
#include "base/eula_preference.h"
#include "base/event_tracking.h"
#include "base/log_buffer.h"
#include "base/logging.h"
#include "app/startup_services.h"
#include "base/uncaught_errors.h"
#include "media/plugins/window_link.h"
#include "app/parent_watch.h"
#include "base/qml_singletons.h"
#include "base/text_scale_provider.h"
#include "ui/annotation/sub_window_controller.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>

#include <cstdio>
#include <stdexcept>

namespace quorvel {
namespace {

constexpr QSize kMainWindowSize(640, 480);

// Called inside runGuarded() steps only, so the exception ends that step and is reported, not the
// whole start-up.
[[noreturn]] void fail(const QString &why) { throw std::runtime_error(why.toStdString()); }

// A secondary-window engine keeps no log buffer; its few lines go to stderr.
void logSecondaryToConsole()
{
    // The static local registers the sink once per process, however often this is called; a second
    // sink would print each line twice.
    static const int sink = addLogSink([](const LogRecord &record) {
        std::fprintf(stderr, "%s\n", qPrintable(formatLogRecord(record)));
    });
    Q_UNUSED(sink);
}

} // namespace

WindowArguments parseWindowArguments(const QStringList &arguments)
{
    WindowArguments out;
    // value(0) gives an empty string for an empty list, so a start without arguments falls through
    // to the main window.
    if (arguments.value(0) == kOverlayAnnotationSwitch) {
        out.kind = WindowArguments::Kind::OverlayWindow;
        return out;
    }
    // Anything but the exact first word "multi_window" means the main window, unknown switches
    // included.
    if (arguments.isEmpty() || arguments.first() != u"multi_window")
        return out;

    // Set before the checks, so each early return below reports a malformed command line; only the
    // last lines turn it into a secondary window.
    out.kind = WindowArguments::Kind::Malformed;
    // Stricter than toLongLong(), which also accepts surrounding white space. "+12" gives 12 and
    // "1x" is refused here; a digit string too long for 64 bits passes the pattern, but the
    // conversion then clears ok.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString id = arguments.value(1);
    bool ok = decimal.match(id).hasMatch();
    out.windowId = ok ? id.toLongLong(&ok, 10) : 0;
    if (!ok) {
        out.error = QStringLiteral("multi_window: the window identifier \"%1\" is not a number").arg(id);
        return out;
    }
    const QString json = arguments.value(2);
    // A missing third argument reads as empty, and both leave the arguments an empty object.
    if (!json.isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
        // A valid array such as [1] parses without an error, so the object test is needed too; the
        // message then says "not an object".
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            out.error = QStringLiteral("multi_window: the window arguments are not a JSON object (%1)")
                            .arg(parseError.error != QJsonParseError::NoError
                                     ? parseError.errorString()
                                     : QStringLiteral("not an object"));
            return out;
        }
        out.arguments = document.object();
    }
    out.kind = WindowArguments::Kind::SecondaryWindow;
    return out;
}

void prepareAndShowMainWindow(QWindow *window)
{
    window->setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                     | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Back to the normal state before sizing, as a maximised or full-screen window would not take
    // the size and position below.
    if (window->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        window->setWindowStates(Qt::WindowNoState);

    // Null when the pointer lies on no screen; the primary screen stands in, and without that one
    // the window is shown unplaced.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    window->resize(kMainWindowSize);
    if (screen) {
        window->setScreen(screen);
        const QRect area = screen->availableGeometry();
        // Centres within the area free of panels. For an area of 1920 x 1080 at (0, 0) the corner
        // is (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300; an area that starts elsewhere
        // shifts both by its origin.
        window->setPosition(area.x() + (area.width() - kMainWindowSize.width()) / 2,
                            area.y() + (area.height() - kMainWindowSize.height()) / 2);
    }
    window->setMinimumSize(kMainWindowSize);
    // The parameter is a plain QWindow, and only a Qt Quick window has a clear colour to set.
    if (auto *quickWindow = qobject_cast<QQuickWindow *>(window))
        quickWindow->setColor(Qt::transparent);

    window->show();
    window->raise();
    window->requestActivate();
}

// The monitor is made here without a source so that connectivity() can be dereferenced in every
// kind of start; startMainWindow() gives it the source later.
AppStartup::AppStartup(StartupEnvironment environment, QObject *parent)
    : QObject(parent), m_env(environment),
      m_connectivity(std::make_unique<ConnectivityMonitor>(nullptr, environment.tracker))
{
}

AppStartup::~AppStartup()
{
    m_engine.reset(); // the UI goes before the objects it reads
    m_overlay.reset();
    // The composition was handed a reference to the connectivity monitor, so it goes before the
    // monitor does.
    m_composition.reset();
    m_connectivity.reset();
}

// Returns false for more than a malformed command line: also when the main window did not load,
// the overlay was not shown, or a secondary window lost its parent, its link or its QML.
bool AppStartup::startApp(const QStringList &arguments, const Flavor &flavor)
{
    const WindowArguments window = parseWindowArguments(arguments);
    const bool secondary = window.kind != WindowArguments::Kind::MainWindow;
    const bool overlay = window.kind == WindowArguments::Kind::OverlayWindow;
    if (secondary)
        logSecondaryToConsole();
    // The overlay's handler of uncaught errors only captures the crash report.
    if (overlay)
        setUncaughtErrorLogging(false);
    // The sink is in place before the first guarded call, so an error from the set-up itself
    // already has somewhere to go.
    setCrashReportSink(&m_env.services);
    runGuarded([&] { m_env.services.initCrashReporting(flavor.crashReport); });
    // Must come before the next test: an overlay counts as secondary too and would otherwise be
    // started as a multi_window one.
    if (overlay)
        return startOverlayWindow();
    if (secondary)
        return startSecondaryWindow(window);

    startMainWindow(arguments, flavor);
    if (!m_mainWindow) {
        appLogger().severe(QStringLiteral("Start-up: the main window could not be shown"));
        return false;
    }
    return true;
}

// Builds the window for a multi_window process. Returning true does not mean that a window exists:
// a mode other than "desktop_canvas" is logged and accepted with nothing shown.
bool AppStartup::startSecondaryWindow(const WindowArguments &window)
{
    if (window.kind == WindowArguments::Kind::Malformed) {
        std::fprintf(stderr, "quorvel-sender: %s\n", qPrintable(window.error));
        onUncaughtError(window.error, QString());
        return false;
    }
    // Started by the main window: linked to it, and gone when it goes (its
    // link drops, or the system ends this process with its parent).
    if (qEnvironmentVariableIsSet(kWindowLinkNameVariable)) {
        if (!endWithParent(qEnvironmentVariableIntValue(kWindowParentVariable))) {
            std::fprintf(stderr, "quorvel-sender: multi_window: the main window is gone\n");
            return false;
        }
        m_windowLink = std::make_unique<WindowLinkClient>();
        // Both signals are connected before connectFromEnvironment(), so a command or a drop that
        // arrives during the connection is not missed. No window exists yet at that point, which
        // the handlers allow for.
        connect(m_windowLink.get(), &WindowLinkClient::disconnected, this, [this](const QString &why) {
            appLogger().info(QStringLiteral("multi_window: %1; closing").arg(why));
            closeSecondaryWindow();
        });
        connect(m_windowLink.get(), &WindowLinkClient::command, this, [this](WindowLinkMessage::Kind kind) {
            // Every kind other than Close and Show hides the window, so a newly added kind would
            // hide it as well.
            if (kind == WindowLinkMessage::Kind::Close)
                closeSecondaryWindow();
            else if (kind == WindowLinkMessage::Kind::Show)
                showSecondaryWindow();
            else if (m_secondaryWindow)
                m_secondaryWindow->hide();
        });
        QString why;
        if (!m_windowLink->connectFromEnvironment(window.windowId, &why)) {
            std::fprintf(stderr, "quorvel-sender: multi_window: %s\n", qPrintable(why));
            return false;
        }
    }
    const QString mode = window.arguments.value(QStringLiteral("mode")).toString();
    if (mode != u"desktop_canvas") {
        appLogger().info(QStringLiteral("multi_window: nothing to show for window %1 (mode \"%2\")")
                             .arg(window.windowId)
                             .arg(mode));
        return true;
    }
    // The annotation window: its own engine with only the event tracker (as
    // it stands in this process) and the window's controller.
    m_windowController = std::make_unique<SubWindowController>(
        window.windowId, SubWindowController::Operations{[this] { showSecondaryWindow(); },
                                                         [this] {
                                                             // The controller is made before the window, so the
                                                             // pointer is tested at the time of the call, not
                                                             // captured.
                                                             if (m_secondaryWindow)
                                                                 m_secondaryWindow->hide();
                                                         },
                                                         [this] { closeSecondaryWindow(); }});
    // Qt Quick Controls takes the style when its QML is first loaded, so this has to precede
    // load().
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    provideQmlSingleton(m_engine.get(), "EventTracker", &m_env.tracker);
    provideQmlSingleton(m_engine.get(), "TextScaleProvider", &TextScaleProvider::instance());
    // Initial properties reach only objects loaded afterwards. The QML gets a bare pointer; the
    // destructor drops the engine first, so the controller outlives its reader.
    m_engine->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(m_windowController.get())}});
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ui/annotation/AnnotationWindowApp.qml")));
    const auto roots = m_engine->rootObjects();
    // A QML error leaves no root objects, and a root of another type casts to null; both are
    // reported below as not loaded.
    m_secondaryWindow = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_secondaryWindow) {
        onUncaughtError(QStringLiteral("multi_window: the annotation window did not load"), QString());
        return false;
    }
    m_secondaryWindow->setObjectName(QStringLiteral("annotation_window_%1").arg(window.windowId));
    showSecondaryWindow();
    return true;
}

void AppStartup::showSecondaryWindow()
{
    if (!m_secondaryWindow)
        return;
    // Full screen on the monitor the main window named; the primary screen
    // for an index this desktop does not have. Started by hand (no main
    // window), an ordinary window.
    const QList<QScreen *> screens = QGuiApplication::screens();
    bool ok = false;
    // With two screens "1" picks the second; "2", "-1", text or an unset variable picks the
    // primary screen.
    const int monitor = qEnvironmentVariable(kWindowMonitorVariable).toInt(&ok);
    QScreen *screen = ok && monitor >= 0 && monitor < screens.size() ? screens[monitor]
                                                                    : QGuiApplication::primaryScreen();
    // m_windowLink is set only when the main window started this process, so it tells the two ways
    // of starting apart.
    if (m_windowLink && screen) {
        m_secondaryWindow->setScreen(screen);
        m_secondaryWindow->setGeometry(screen->geometry());
        m_secondaryWindow->showFullScreen();
    } else {
        // Only a window not yet visible gets the default size, so a repeated show keeps the size
        // the person gave it.
        if (!m_secondaryWindow->isVisible())
            m_secondaryWindow->resize(kMainWindowSize);
        m_secondaryWindow->show();
    }
    m_secondaryWindow->raise();
    m_secondaryWindow->requestActivate();
}

void AppStartup::closeSecondaryWindow()
{
    // The QPointer is null when the window was never made or is already gone; the event loop is
    // asked to end either way.
    if (m_secondaryWindow)
        m_secondaryWindow->close();
    QCoreApplication::exit(0);
}

bool AppStartup::startOverlayWindow()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    m_overlay = std::make_unique<OverlayAnnotationStart>(m_env.tracker);
    bool shown = false;
    // If start() throws, shown keeps its false and the caller sees a failed start.
    runGuarded([&] { shown = m_overlay->start(); });
    return shown;
}

// Brings up the main window's services and UI. The order matters: later steps read what earlier
// ones left, and a step that fails leaves its result at the default value, for instance null
// encoder profiles.
void AppStartup::startMainWindow(const QStringList &arguments, const Flavor &flavor)
{
    StartupServices &services = m_env.services;

    // Each step runs guarded: an error is reported through onUncaughtError and
    // the start-up goes on, so the window is still shown.
    // 1. Logging and its buffer, back to back.
    initLogging();
    createLogBuffer();
    // 2-4. Licence flag, version, identity.
    runGuarded([&] { m_env.eula.load(); });
    const QString appVersion = installedAppVersion();
    runGuarded([&] { m_env.instanceId.loadOrCreate(); });
    const QString instanceId = m_env.instanceId.instanceId();
    // 5. Plug-ins.
    runGuarded([&] { services.initVirtualDisplay(); });
    // 6. Analytics.
    runGuarded([&] {
        // Read again in the telemetry step rather than shared, so a failure in this step does not
        // take telemetry down too.
        const TelemetryDeviceInfo device = services.readDeviceInfo();
        m_env.tracker.setAnalyticsClient(services.createAnalyticsClient());
        m_env.tracker.analytics().configure(flavor.analyticsApiKey, appVersion, device, instanceId,
                                            QString());
    });
    // 7. Telemetry with a new session identifier.
    m_sessionId = newUuidV4();
    runGuarded([&] {
        const TelemetryDeviceInfo device = services.readDeviceInfo();
        auto client = services.setUpApplicationInsights(appVersion, device, m_sessionId, instanceId);
        // Set before the client is attached, so the "launch" event tracked next already carries
        // both identifiers.
        m_env.tracker.setCommonProperty(QStringLiteral("instance_id"), instanceId);
        m_env.tracker.setCommonProperty(QStringLiteral("session_id"), m_sessionId);
        m_env.tracker.setTelemetryClient(std::move(client));
    });
    // 8-9.
    runGuarded([&] { m_env.tracker.trackWithAnalytics(QStringLiteral("launch"), EventCategory::system); });
    runGuarded([&] { services.setCrashReportUser(instanceId); });
    // 10. Debug switches.
    runGuarded([&] { m_debugFlags = loadDebugFlags(m_env.preferences); });
    // 11. Saved display codes.
    runGuarded([&] {
        // The box is opened only once the database is open; failing at either gives the same
        // error, and start-up goes on.
        if (!m_env.displayCodes.openDatabase(m_env.documentsDir) || !m_env.displayCodes.openBox())
            fail(QStringLiteral("The display-code database could not be opened"));
    });
    // 12-14. The connectivity monitor exists in any case (the update check
    // reads it); it learns the connectivity once started, not waited for.
    std::shared_ptr<const EncoderProfiles> profiles;
    runGuarded([&] { profiles = services.loadEncoderProfiles(arguments); });
    runGuarded([&] {
        m_screenState = std::make_unique<ScreenStateService>(services.createScreenStateSource());
        EventTracker *tracker = &m_env.tracker;
        // With this as the context object the connection ends when AppStartup is destroyed.
        connect(m_screenState.get(), &ScreenStateService::event, this,
                [tracker](ScreenStateEvent event) { onScreenStateEvent(*tracker, event); });
    });
    runGuarded([&] {
        m_connectivity->setSource(services.createConnectivitySource());
        // The follower is attached before start(), so it can hear the first result.
        services.followConnectivity(*m_connectivity);
        m_connectivity->start();
    });

    // 15. The configuration, the app-wide objects and the root component.
    runGuarded([&] {
        // Made first because the composition takes it by reference. As a child of this object it
        // is deleted by QObject's destructor, after the composition is gone.
        m_config = new AppConfig(flavor, appVersion, profiles, AppConfig::kReceiverServicePort,
                                 deploymentSettings(m_env.deploymentConfig).feedbackFormUrl, this);
        m_composition = std::make_unique<Composition>(
            Composition::Parts{services, m_env.tracker, m_env.displayCodes, m_env.eula, *m_config,
                               *m_connectivity, m_debugFlags});

        QQuickStyle::setStyle(QStringLiteral("Basic"));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The root component looks up the provided objects while loading, so they must be there
        // first.
        m_composition->provideTo(m_engine.get());
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ui/SenderApp.qml")));
        const auto roots = m_engine->rootObjects();
        m_mainWindow = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
        // The throw only ends this step; the null m_mainWindow then skips the showing and makes
        // startApp() return false.
        if (!m_mainWindow)
            fail(QStringLiteral("The root component did not load"));
    });
    // 16-17. The window.
    if (m_mainWindow)
        runGuarded([&] { prepareAndShowMainWindow(m_mainWindow); });
}

} // namespace quorvel
