#pragma once
// The start-up's calls into subsystems that live elsewhere: crash reporting,
// the virtual-display plug-in, device information, telemetry set-up, encoder
// profiles, the platform's screen-state, connectivity and keep-awake
// facilities, the two app-wide media objects (audio-output switcher, RTC
// sender), which the composition root makes once, and the sources of the
// device list.
//
// StandInStartupServices implements each call as a stand-in that says so in a
// log line, except the platform's screen-state, connectivity and keep-awake
// facilities, which are the real ones (app/pc_state/pc_state_platform.h).
// ProductionStartupServices derives from it and overrides the calls that have
// their real implementation; defaultStartupServices() returns it for main();
// tests pass their own object to AppStartup.

#include "app/flavor.h"
#include "connection/discovery/device_discovery.h"
#include "base/telemetry_device_info.h"
#include "base/uncaught_errors.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;

namespace quorvel {

class AnalyticsClient;
class AudioOutputSwitcher;
class ConnectivityMonitor;
class ConnectivitySource;
class DisplayInhibitor;
struct EncoderProfiles;
class RequestTracing;
class ScreenStateSource;
class RtcSender;
class TelemetryClient;
class TelemetryComposition;
class VirtualDisplay;

class StartupServices : public CrashReportSink
{
public:
    StartupServices();
    ~StartupServices() override;

    // Crash reporting: started, not waited for.
    virtual void initCrashReporting(const CrashReportConfig &config) = 0;
    virtual void setCrashReportUser(const QString &instanceId) = 0;
    // Returns once the report has been captured.
    void captureCrashReport(const QString &error, const QString &stackTrace) override = 0;

    // The virtual-display plug-in's "initialize".
    virtual void initVirtualDisplay() = 0;
    // The binding to this platform's virtual-display plug-in, made at first
    // use for the process's life: the start-up initializes it, the
    // composition root hands it on.
    virtual VirtualDisplay *virtualDisplay();
    virtual TelemetryDeviceInfo readDeviceInfo() = 0;
    // The analytics client the start-up gives the event tracker before it
    // configures it; null keeps the tracker's own.
    virtual std::shared_ptr<AnalyticsClient> createAnalyticsClient() { return nullptr; }
    // Where the cloud lookup reports its requests; null for the stand-in.
    virtual std::shared_ptr<RequestTracing> requestTracing() { return nullptr; }
    // Sets up the telemetry service; the start-up hands the client to the
    // event tracker.
    virtual std::shared_ptr<TelemetryClient> setUpApplicationInsights(
        const QString &appVersion, const TelemetryDeviceInfo &device, const QString &sessionId,
        const QString &instanceId) = 0;
    // From the command line ("--profiles", "--selected-profile") and the
    // "SelectedProfile" preference.
    virtual std::shared_ptr<const EncoderProfiles> loadEncoderProfiles(const QStringList &arguments) = 0;
    // The platform's facilities behind the screen-state service, the
    // connectivity monitor and the keep-awake service.
    virtual std::unique_ptr<ScreenStateSource> createScreenStateSource() = 0;
    virtual std::unique_ptr<ConnectivitySource> createConnectivitySource() = 0;
    virtual std::unique_ptr<DisplayInhibitor> createDisplayInhibitor() = 0;
    // The connectivity monitor the start-up made, for the telemetry and
    // crash-report clients to retry at once when the network comes back.
    virtual void followConnectivity(ConnectivityMonitor &) {}

    // The app-wide objects, made once by the composition root. A null
    // switcher means the PC's sound is never shared.
    virtual AudioOutputSwitcher *createAudioOutputSwitcher(QObject *parent) = 0;
    virtual RtcSender *createRtcSender(QObject *parent) = 0;
    // How the device list finds receivers: DNS-SD on the local Avahi daemon
    // and the UDP probe on every interface.
    virtual DeviceDiscovery::Parts deviceDiscoveryParts();
    // The load of the hyphenation patterns that the home page and the
    // licence page start and wait for: the program's one load from Debian's
    // pattern file.
    virtual QFuture<void> loadHyphenationPatterns();

private:
    std::unique_ptr<VirtualDisplay> m_virtualDisplay;
};

class StandInStartupServices : public StartupServices
{
public:
    void initCrashReporting(const CrashReportConfig &config) override;
    void setCrashReportUser(const QString &instanceId) override;
    void captureCrashReport(const QString &error, const QString &stackTrace) override;
    void initVirtualDisplay() override;
    TelemetryDeviceInfo readDeviceInfo() override;
    std::shared_ptr<TelemetryClient> setUpApplicationInsights(const QString &appVersion,
                                                              const TelemetryDeviceInfo &device,
                                                              const QString &sessionId,
                                                              const QString &instanceId) override;
    std::shared_ptr<const EncoderProfiles> loadEncoderProfiles(const QStringList &arguments) override;
    std::unique_ptr<ScreenStateSource> createScreenStateSource() override;
    std::unique_ptr<ConnectivitySource> createConnectivitySource() override;
    std::unique_ptr<DisplayInhibitor> createDisplayInhibitor() override;
    AudioOutputSwitcher *createAudioOutputSwitcher(QObject *parent) override;
    RtcSender *createRtcSender(QObject *parent) override;
};

// The program's services: the stand-ins above, with telemetry, analytics and
// crash reporting from TelemetryComposition.
class ProductionStartupServices : public StandInStartupServices
{
public:
    explicit ProductionStartupServices(const Flavor &flavor);
    ~ProductionStartupServices() override;

    void initCrashReporting(const CrashReportConfig &config) override;
    void setCrashReportUser(const QString &instanceId) override;
    void captureCrashReport(const QString &error, const QString &stackTrace) override;
    TelemetryDeviceInfo readDeviceInfo() override;
    std::shared_ptr<AnalyticsClient> createAnalyticsClient() override;
    std::shared_ptr<RequestTracing> requestTracing() override;
    std::shared_ptr<TelemetryClient> setUpApplicationInsights(const QString &appVersion,
                                                              const TelemetryDeviceInfo &device,
                                                              const QString &sessionId,
                                                              const QString &instanceId) override;
    void followConnectivity(ConnectivityMonitor &monitor) override;

private:
    std::unique_ptr<TelemetryComposition> m_telemetry;
};

// The services main() uses, for the flavour's deployment values.
std::unique_ptr<StartupServices> defaultStartupServices(const Flavor &flavor = productionFlavor());

} // namespace quorvel
