#pragma once
// The program's object graph, built once by the start-up of the main window:
// the audio-output switcher, the RTC sender with the keep-awake service, the
// desktop source list, the media facade, the view state, the sharing time,
// the presentation controller with the adapter from its port to the sender,
// the exit procedure, the update service, the device discovery (DNS-SD
// on Avahi and the UDP probe) and the settings panel's and debug page's state. It is the one
// place that wires subsystems together and the one place that hands the QML
// singletons their instances (provideTo). Nothing in it is looked up: every
// object receives its collaborators here.

#include "app/flavor.h"
#include "base/telemetry_device_info.h"
#include "telemetry/telemetry_timer.h"

#include <QObject>

#include <memory>

class QNetworkAccessManager;
class QQmlEngine;

namespace quorvel {

class AppConfig;
class AudioOutputSwitcher;
class ConnectivityMonitor;
class DesktopSourceModel;
class DeviceDiscovery;
class DisplayModeSwitcher;
class DisplayCodeStore;
class ExitProcedure;
class HyphenationLoad;
class EulaPreference;
class EventTracker;
class MediaFacade;
class AnalyticsClient;
class ConnectivityAwareHttpClient;
class CrashReportBridge;
class CrashReporter;
class DebugSwitchPageState;
class PresentController;
class RemoteScreens;
class RequestTracing;
class RtcSender;
class ScreenExtensionFlow;
class SubWindowHost;
class TelemetryClient;
class TransmissionProcessor;
class BufferedProcessor;
class RetryingHttpClient;
class SharingStateModel;
class SettingPageNotifier;
class SettingsActions;
class SharingTime;
class StartupServices;
class UpdaterRunner;
class UpdateService;
class ViewStateNotifier;
class WakelockService;

class Composition : public QObject
{
    Q_OBJECT

public:
    // The process-wide objects the start-up already holds.
    struct Parts {
        StartupServices &services;
        EventTracker &tracker;
        DisplayCodeStore &displayCodes;
        EulaPreference &eula;
        AppConfig &config;
        ConnectivityMonitor &connectivity;
    };

    explicit Composition(Parts parts, QObject *parent = nullptr);
    ~Composition() override;

    // Gives every QML singleton its instance for this engine and adds the
    // image providers the pages use. The engine must go before this object.
    void provideTo(QQmlEngine *engine);

    AudioOutputSwitcher *audioOutputSwitcher() const { return m_audio; }
    RtcSender *rtcSender() const { return m_sender; }
    MediaFacade &media() const { return *m_media; }
    ViewStateNotifier &views() const { return *m_views; }
    SharingTime &sharingTime() const { return *m_sharingTime; }
    SharingStateModel &sharingState() const { return *m_sharingState; }
    PresentController &presentController() const { return *m_controller; }
    WakelockService &wakelock() const { return *m_wakelock; }
    UpdateService &updates() const { return *m_updates; }
    DeviceDiscovery &deviceDiscovery() const { return *m_discovery; }
    RemoteScreens &remoteScreens() const { return *m_remoteScreens; }
    ScreenExtensionFlow &screenExtension() const { return *m_screenExtension; }
    SubWindowHost &subWindows() const { return *m_windows; }
    SettingPageNotifier &settingPages() const { return *m_settingPages; }
    SettingsActions &settingsActions() const { return *m_settingsActions; }
    DebugSwitchPageState &debugSwitches() const { return *m_debugSwitches; }
    HyphenationLoad &hyphenation() const { return *m_hyphenation; }

private:
    Parts m_parts;
    AudioOutputSwitcher *m_audio = nullptr;
    RtcSender *m_sender = nullptr;
    std::unique_ptr<DesktopSourceModel> m_sources;
    std::shared_ptr<RemoteScreens> m_remoteScreens;
    std::unique_ptr<DisplayModeSwitcher> m_displaySwitcher;
    std::unique_ptr<ScreenExtensionFlow> m_screenExtension;
    std::unique_ptr<SubWindowHost> m_windows;
    std::unique_ptr<MediaFacade> m_media;
    std::unique_ptr<ViewStateNotifier> m_views;
    std::unique_ptr<SharingTime> m_sharingTime;
    std::unique_ptr<SharingStateModel> m_sharingState;
    std::unique_ptr<PresentController> m_controller;
    std::shared_ptr<WakelockService> m_wakelock;
    std::unique_ptr<ExitProcedure> m_exit;
    std::unique_ptr<UpdaterRunner> m_updaterRunner;
    std::unique_ptr<UpdateService> m_updates;
    std::unique_ptr<DeviceDiscovery> m_discovery;
    std::unique_ptr<SettingPageNotifier> m_settingPages;
    std::unique_ptr<SettingsActions> m_settingsActions;
    std::unique_ptr<DebugSwitchPageState> m_debugSwitches;
    std::unique_ptr<HyphenationLoad> m_hyphenation;
};

// The telemetry, analytics and crash-report services, made by the start-up
// before the rest of the graph (crash reporting comes first of all): one
// network access manager, a retrying, connectivity-aware HTTP client for the
// telemetry service and one for crash reports, the telemetry processors and
// client, the analytics client, the crash reporter and its logging bridge.
// A service whose deployment values are placeholders (".example") logs one
// line and sends nothing.
class TelemetryComposition : public QObject
{
    Q_OBJECT

public:
    // A null timer means the system clock.
    explicit TelemetryComposition(Flavor flavor, std::unique_ptr<TelemetryTimer> timer = nullptr,
                                  QObject *parent = nullptr);
    ~TelemetryComposition() override;

    // In every engine; sends nothing for a placeholder or unusable DSN.
    void initCrashReporting(const CrashReportConfig &config, const QString &appVersion);
    void setCrashReportUser(const QString &instanceId);
    // Returns once the report is queued.
    void captureCrashReport(const QString &error, const QString &stackTrace);
    // What the cloud lookup reports its requests to; null without crash
    // reporting.
    std::shared_ptr<RequestTracing> requestTracing();

    std::shared_ptr<AnalyticsClient> analyticsClient();
    // Null when the telemetry endpoint is a placeholder.
    std::shared_ptr<TelemetryClient> setUpApplicationInsights(const QString &appVersion,
                                                              const TelemetryDeviceInfo &device,
                                                              const QString &sessionId,
                                                              const QString &instanceId);

    // The platform's connectivity result ("wifi", "none", ...), for both
    // HTTP clients.
    void onConnectivityResult(const QString &result);

    CrashReporter *crashReporter() const { return m_crashReporter.get(); }

private:
    void watchPlatformConnectivity();

    const Flavor m_flavor;
    std::unique_ptr<TelemetryTimer> m_timer;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<RetryingHttpClient> m_telemetryRetrying;
    std::unique_ptr<ConnectivityAwareHttpClient> m_telemetryHttp;
    std::unique_ptr<TransmissionProcessor> m_transmission;
    std::unique_ptr<BufferedProcessor> m_buffered;
    std::shared_ptr<TelemetryClient> m_telemetryClient;
    std::shared_ptr<AnalyticsClient> m_analytics;
    std::unique_ptr<RetryingHttpClient> m_crashRetrying;
    std::unique_ptr<ConnectivityAwareHttpClient> m_crashHttp;
    std::unique_ptr<CrashReporter> m_crashReporter;
    std::unique_ptr<CrashReportBridge> m_crashBridge;
    std::shared_ptr<RequestTracing> m_requestTracing;
    bool m_watchingConnectivity = false;
    QString m_crashReportingOff; // the line saying why, until it is logged again
};

} // namespace quorvel
