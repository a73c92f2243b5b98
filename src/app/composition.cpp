#include "app/composition.h"

#include "app/app_config.h"
#include "app/app_link.h"
#include "app/pc_state/keep_awake.h"
#include "app/pc_state/wakelock_keep_awake.h"
#include "app/update/update_service.h"
#include "app/update/updater_runner.h"
#include "app/rtc_sender_adapter.h"
#include "app/startup_services.h"
#include "base/debug_switches.h"
#include "base/display_code_store.h"
#include "base/eula_preference.h"
#include "base/event_tracking.h"
#include "base/qml_singletons.h"
#include "base/log_share.h"
#include "base/logging.h"
#include "base/preferences.h"
#include "base/text_scale_provider.h"
#include "connection/cloud/instance_lookup.h"
#include "connection/discovery/device_discovery.h"
#include "connection/presentation/present_controller.h"
#include "common/sharing_time.h"
#include "common/view_state.h"
#include "media/capture/desktop_source_list.h"
#include "media/capture/desktop_source_model.h"
#include "media/media_facade.h"
#include "media/plugins/audio_output_switcher.h"
#include "media/remote_screen/remote_screens.h"
#include "media/plugins/display_mode_switcher.h"
#include "media/plugins/screen_extension_flow.h"
#include "media/plugins/sub_window_host.h"
#include "media/plugins/virtual_display.h"
#include "media/rtc/encoder_profiles.h"
#include "media/rtc/rtc_sender.h"
#include "media/stats/rtc_log_writer.h"
#include "media/touchback/input_injector.h"
#include "telemetry/analytics_client.h"
#include "telemetry/app_insights.h"
#include "telemetry/crash_reporter.h"
#include "telemetry/deployment_value.h"
#include "telemetry/retrying_http_client.h"
#include "telemetry/telemetry_timer.h"
#include "ui/pages/demo/sharing_state_model.h"
#include "ui/components/text_hyphenator.h"
#include "ui/pages/debug/debug_switch_page_state.h"
#include "ui/pages/home/exit_procedure.h"
#include "ui/pages/settings/setting_page_notifier.h"
#include "ui/pages/settings/settings_actions.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QQmlEngine>

#include <utility>

namespace quorvel {
Composition::Composition(Parts parts, QObject *parent) : QObject(parent), m_parts(parts)
{
    StartupServices &services = m_parts.services;
    // Made first: making it puts back a sound output that a crashed or killed
    // earlier run left on the virtual device.
    m_audio = services.createAudioOutputSwitcher(this);
    m_sender = services.createRtcSender(this);
    m_sender->setEventTracker(&m_parts.tracker);
    // Touchback: the platform's injector, on the screens the capture lists.
    m_sender->setInputInjector(createInputInjector());
    m_sender->setScreenGeometry([](int index) { return screenGeometry(index); });
    screenGeometry(0); // opens, at start-up, the connection later queries share
    m_wakelock = std::make_shared<WakelockService>(services.createDisplayInhibitor());
    auto keepAwake = std::make_shared<WakelockKeepAwake>(m_wakelock);
    m_sender->setKeepAwakeHook(keepAwake);
    RemoteScreens::Options remote;
    remote.keepAwake = keepAwake;
    remote.iceGatheringContinually = [] { return iceGatheringContinually; };
    m_remoteScreens = std::make_shared<RemoteScreens>(std::move(remote));
    m_sources = std::make_unique<DesktopSourceModel>(createDesktopSourceList());
    // Screen extension: the virtual display the start-up initialized, the
    // platform's display-mode switch, the primary screen and the screens the
    // capture lists. Every hang-up stops the virtual display.
    VirtualDisplay *virtualDisplay = services.virtualDisplay();
    m_displaySwitcher = createDisplayModeSwitcher();
    ScreenExtensionFlow::Parts extension;
    extension.display = virtualDisplay;
    extension.switcher = m_displaySwitcher.get();
    extension.primaryDisplay = [](QString *error) -> std::optional<PrimaryDisplayInfo> {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen) {
            *error = QStringLiteral("no primary screen");
            return std::nullopt;
        }
        return PrimaryDisplayInfo{QSizeF(screen->size()), screen->devicePixelRatio()};
    };
    DesktopSourceModel *sources = m_sources.get();
    extension.listScreens = [sources](QString *error) { return sources->listNow(SourceKind::Screen, error); };
    m_screenExtension = std::make_unique<ScreenExtensionFlow>(std::move(extension));
    m_sender->setStopVirtualDisplay([virtualDisplay] { virtualDisplay->stopVirtualDisplay(); });
    // The secondary windows: our own executable, linked back over a local
    // socket; every presentation's end closes them.
    m_windows = std::make_unique<SubWindowHost>();
    MediaFacade::Parts mediaParts{m_sender, m_audio, m_sources.get(), {}, m_remoteScreens->videoSink()};
    mediaParts.virtualDisplay = virtualDisplay;
    mediaParts.screenExtension = m_screenExtension.get();
    mediaParts.windows = m_windows.get();
    mediaParts.remoteInput = m_remoteScreens->input();
    m_media = std::make_unique<MediaFacade>(std::move(mediaParts));
    m_views = std::make_unique<ViewStateNotifier>();
    m_sharingTime = std::make_unique<SharingTime>(nullptr, nullptr);
    // Demo mode: its own timer on the same counter, and no controller, sender
    // or tracker at all.
    m_sharingState = std::make_unique<SharingStateModel>(SharingStateModel::Parts{
        m_sharingTime.get(), [] { return DemoEntry::fromPreferences(Preferences::instance()); }, nullptr});

    RtcSenderAdapter::Options adapter;
    adapter.sender = m_sender;
    adapter.audioOutputSwitcher = m_audio;
    AppConfig *config = &m_parts.config;
    adapter.encoderProfiles = [config] { return config->encoderProfiles(); };

    PresentControllerEnvironment env = PresentControllerEnvironment::standard();
    env.rtcSender = std::make_shared<RtcSenderAdapter>(std::move(adapter));
    env.remoteScreens = m_remoteScreens;
    env.views = m_views.get();
    env.sharingTime = m_sharingTime.get();
    env.tracker = &m_parts.tracker;
    env.apiBase = m_parts.config.apiBaseUrl();
    env.receiverPort = m_parts.config.receiverServicePort();
    env.lookupOptions.tracing = services.requestTracing();
    DisplayCodeStore *codes = &m_parts.displayCodes;
    env.rememberDisplayCode = [codes](const QString &code) { codes->remember(code); };
    env.stopVirtualDisplay = [virtualDisplay] { virtualDisplay->stopVirtualDisplay(); };
    SubWindowHost *windows = m_windows.get();
    env.closeAllSubWindows = [windows] { windows->closeAllSubWindows(); };
    m_controller = std::make_unique<PresentController>(std::move(env));

    m_exit = std::make_unique<ExitProcedure>(m_controller.get(), m_media.get());
    m_updaterRunner = std::make_unique<ProcessUpdaterRunner>();
    UpdateService::Parts update;
    update.manifestUrl = m_parts.config.updateManifestUrl();
    update.appVersion = m_parts.config.appVersion();
    update.connectivity = &m_parts.connectivity;
    update.runner = m_updaterRunner.get();
    update.updaterPath = UpdateService::defaultUpdaterPath();
    update.executablePath = QCoreApplication::applicationFilePath();
    ExitProcedure *exit = m_exit.get();
    update.exitProcedure = [exit](std::function<void()> done) { exit->run(std::move(done)); };
    update.quit = [](int code) { QCoreApplication::exit(code); };
    m_updates = std::make_unique<UpdateService>(std::move(update));
    m_discovery = std::make_unique<DeviceDiscovery>(services.deviceDiscoveryParts());

    m_settingPages = std::make_unique<SettingPageNotifier>(nullptr);
    SettingsActions::Parts settings;
    settings.tracker = &m_parts.tracker;
    UpdateService *updates = m_updates.get();
    settings.checkForUpdates = [updates](QObject *page) { updates->checkForSettings(page); };
    settings.textScale = &TextScaleProvider::instance();
    settings.knowledgeBaseSite = deploymentSettings().knowledgeBaseUrl;
    settings.feedbackFormUrl = m_parts.config.feedbackFormUrl();
    m_settingsActions = std::make_unique<SettingsActions>(std::move(settings));

    DebugSwitchPageState::Parts debug;
    debug.store = &Preferences::instance();
    debug.selectedProfile = [config]() -> std::optional<DebugProfileInfo> {
        const auto profiles = config->encoderProfiles();
        const EncoderProfile *profile = profiles ? profiles->selectedProfile() : nullptr;
        if (!profile || profile->presets.isEmpty())
            return std::nullopt;
        const BitrateRange &range = profile->presets.first().parameters;
        return DebugProfileInfo{profile->name, range.minBitrateKbps, range.maxBitrateKbps};
    };
    debug.configureRtcLog = [](const QString &folder, bool stats, bool events) {
        RtcLogWriter::instance().configure(folder, stats, events);
    };
    debug.resetRtcLog = [] { RtcLogWriter::instance().reset(); };
    debug.shareLogFile = [] { return shareLogFile(); };
    m_debugSwitches = std::make_unique<DebugSwitchPageState>(std::move(debug));
    StartupServices *loads = &services;
    m_hyphenation = std::make_unique<HyphenationLoad>([loads] { return loads->loadHyphenationPatterns(); });
}

Composition::~Composition()
{
    m_discovery.reset();
    // The controller hangs up through the sender: it goes first.
    m_updates.reset();
    m_exit.reset();
    m_controller.reset();
}

void Composition::provideTo(QQmlEngine *engine)
{
    provideQmlSingleton(engine, "AppConfig", &m_parts.config);
    provideQmlSingleton(engine, "EventTracker", &m_parts.tracker);
    provideQmlSingleton(engine, "DisplayCodeStore", &m_parts.displayCodes);
    provideQmlSingleton(engine, "EulaPreference", &m_parts.eula);
    provideQmlSingleton(engine, "TextScaleProvider", &TextScaleProvider::instance());
    provideQmlSingleton(engine, "AppLinkSource", &AppLinkSource::instance());
    provideQmlSingleton(engine, "RtcLogWriter", &RtcLogWriter::instance());
    provideQmlSingleton(engine, "Media", m_media.get());
    provideQmlSingleton(engine, "ViewStateNotifier", m_views.get());
    provideQmlSingleton(engine, "SharingTime", m_sharingTime.get());
    provideQmlSingleton(engine, "SharingStateModel", m_sharingState.get());
    provideQmlSingleton(engine, "PresentController", m_controller.get());
    provideQmlSingleton(engine, "UpdateService", m_updates.get());
    provideQmlSingleton(engine, "DeviceDiscovery", m_discovery.get());
    provideQmlSingleton(engine, "SettingPageNotifier", m_settingPages.get());
    provideQmlSingleton(engine, "SettingsActions", m_settingsActions.get());
    provideQmlSingleton(engine, "DebugSwitchPageState", m_debugSwitches.get());
    provideQmlSingleton(engine, "Hyphenation", m_hyphenation.get());

    const QString providerId = QString::fromLatin1(DesktopSourceImageProvider::kProviderId);
    if (!engine->imageProvider(providerId))
        engine->addImageProvider(providerId, new DesktopSourceImageProvider(m_sources->thumbnails()));
}

namespace {

// The cloud lookup's transactions and failed requests, as crash reports.
class CrashReportTracing : public RequestTracing
{
public:
    explicit CrashReportTracing(CrashReporter &reporter) : m_reporter(reporter) {}
    void startTransaction(const QString &name, const QString &operation) override
    {
        m_reporter.startTransaction(name, operation);
    }
    void finishTransaction(const QString &status) override { m_reporter.finishTransaction(status); }
    void failedRequest(const QString &url, int statusCode) override
    {
        m_reporter.captureFailedRequest(url, statusCode);
    }
    void captureError(const QString &error, const QString &stackTrace) override
    {
        m_reporter.captureException(error, stackTrace, true);
    }

private:
    CrashReporter &m_reporter;
};

QString connectivityResultName(const QNetworkInformation &info)
{
    if (info.reachability() == QNetworkInformation::Reachability::Disconnected)
        return QStringLiteral("none");
    switch (info.transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::WiFi:
        return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Cellular:
        return QStringLiteral("mobile");
    case QNetworkInformation::TransportMedium::Bluetooth:
        return QStringLiteral("bluetooth");
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return QStringLiteral("other");
}

} // namespace

TelemetryComposition::TelemetryComposition(Flavor flavor, std::unique_ptr<TelemetryTimer> timer,
                                           QObject *parent)
    : QObject(parent), m_flavor(std::move(flavor)), m_timer(std::move(timer)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    if (!m_timer)
        m_timer = std::make_unique<SystemTelemetryTimer>();
}

TelemetryComposition::~TelemetryComposition()
{
    // The bridge stops logging into the reporter before it goes.
    m_crashBridge.reset();
}

void TelemetryComposition::initCrashReporting(const CrashReportConfig &config, const QString &appVersion)
{
    if (m_crashReporter)
        return;
    QString why;
    const auto dsn = parseCrashReportDsn(config.dsn, &why);
    if (!dsn || !isUsableServiceUrl(dsn->envelopeUrl)) {
        m_crashReportingOff = QStringLiteral("Crash reporting: no crash-report address is configured (%1); "
                                             "nothing is reported")
                                  .arg(dsn ? QStringLiteral("placeholder deployment value") : why);
        appLogger().info(m_crashReportingOff);
        return;
    }
    m_crashRetrying = std::make_unique<RetryingHttpClient>(*m_network, *m_timer);
    m_crashHttp = std::make_unique<ConnectivityAwareHttpClient>(*m_crashRetrying);
    CrashReportOptions options;
    options.dsn = *dsn;
    options.environment = config.environment.isEmpty() ? QStringLiteral("prod") : config.environment;
    options.release = QStringLiteral("quorvel-sender@") + appVersion;
    options.clientName = QStringLiteral("quorvel-sender/") + appVersion;
    options.tracesSampleRate = config.tracesSampleRate;
    m_crashReporter = std::make_unique<CrashReporter>(*m_crashRetrying, *m_timer, options);
    m_crashBridge = std::make_unique<CrashReportBridge>(*m_crashReporter, *m_timer);
    m_requestTracing = std::make_shared<CrashReportTracing>(*m_crashReporter);
    watchPlatformConnectivity();
}

void TelemetryComposition::setCrashReportUser(const QString &instanceId)
{
    if (m_crashReporter)
        m_crashReporter->setUser(instanceId);
    // The main engine starts crash reporting before its logging: its line
    // comes now, once.
    if (!m_crashReportingOff.isEmpty())
        appLogger().info(std::exchange(m_crashReportingOff, QString()));
}

void TelemetryComposition::captureCrashReport(const QString &error, const QString &stackTrace)
{
    if (m_crashReporter)
        m_crashReporter->captureException(error, stackTrace, false);
}

std::shared_ptr<RequestTracing> TelemetryComposition::requestTracing() { return m_requestTracing; }

std::shared_ptr<AnalyticsClient> TelemetryComposition::analyticsClient()
{
    if (!m_analytics) {
        m_analytics = std::make_shared<HttpAnalyticsClient>(
            *m_network, *m_timer,
            HttpAnalyticsClient::Endpoints{QUrl(m_flavor.analyticsEndpoint), QUrl(m_flavor.publicIpEchoUrl)});
    }
    return m_analytics;
}

std::shared_ptr<TelemetryClient> TelemetryComposition::setUpApplicationInsights(
    const QString &appVersion, const TelemetryDeviceInfo &device, const QString &sessionId,
    const QString &instanceId)
{
    if (m_telemetryClient)
        return m_telemetryClient;
    const QUrl endpoint(m_flavor.telemetryEndpoint);
    if (!isUsableServiceUrl(endpoint)) {
        appLogger().info(QStringLiteral("Telemetry: no telemetry address is configured (placeholder "
                                        "deployment values); events are not sent"));
        return nullptr;
    }
    m_telemetryRetrying = std::make_unique<RetryingHttpClient>(*m_network, *m_timer);
    m_telemetryHttp = std::make_unique<ConnectivityAwareHttpClient>(*m_telemetryRetrying);
    m_transmission = std::make_unique<TransmissionProcessor>(
        m_flavor.telemetryInstrumentationKey, endpoint, *m_telemetryHttp,
        TelemetryContext{appVersion, sessionId, instanceId, device});
    m_buffered = std::make_unique<BufferedProcessor>(*m_transmission, *m_timer);
    m_telemetryClient = std::make_shared<ApplicationInsightsClient>(*m_buffered);
    watchPlatformConnectivity();
    return m_telemetryClient;
}

void TelemetryComposition::onConnectivityResult(const QString &result)
{
    if (m_telemetryHttp)
        m_telemetryHttp->onConnectivityResult(result);
    if (m_crashHttp)
        m_crashHttp->onConnectivityResult(result);
}

void TelemetryComposition::watchPlatformConnectivity()
{
    if (m_watchingConnectivity)
        return;
    m_watchingConnectivity = true;
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        appLogger().info(QStringLiteral("Telemetry: no connectivity information on this system; "
                                        "queued requests wait for their back-off"));
        return;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    const auto changed = [this, info] { onConnectivityResult(connectivityResultName(*info)); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, changed);
    connect(info, &QNetworkInformation::transportMediumChanged, this, changed);
}

} // namespace quorvel
