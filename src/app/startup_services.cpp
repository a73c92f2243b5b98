#include "app/startup_services.h"

#include "app/app_config.h"
#include "app/telemetry_composition.h"
#include "connection/cloud/instance_lookup.h"
#include "telemetry/device_info.h"

#include "app/pc_state/pc_state_platform.h"
#include "base/debug_switches.h"
#include "base/event_tracking.h"
#include "base/logging.h"
#include "base/preferences.h"
#include "connection/discovery/avahi_dns_sd_browser.h"
#include "media/plugins/audio_output_switcher.h"
#include "media/plugins/virtual_display.h"
#include "media/rtc/dtls_warmup.h"
#include "media/rtc/encoder_profiles.h"
#include "media/rtc/rtc_sender.h"
#include "ui/components/hyphenation.h"

#include <QLocale>
#include <QObject>
#include <QSysInfo>

namespace quorvel {
namespace {

// Logged at info level, so a log shows which services did nothing in this run.
void standIn(const QString &what)
{
    appLogger().info(what + QStringLiteral(": stand-in, not available in this build yet"));
}

} // namespace

void StandInStartupServices::initCrashReporting(const CrashReportConfig &config)
{
    standIn(QStringLiteral("Crash reporting (%1)").arg(config.environment));
}

void StandInStartupServices::setCrashReportUser(const QString &)
{
    standIn(QStringLiteral("Crash report user"));
}

void StandInStartupServices::captureCrashReport(const QString &, const QString &)
{
    standIn(QStringLiteral("Crash report capture"));
}

// Constructor and destructor are defaulted here, where VirtualDisplay is a complete type, so the
// header can do with a forward declaration.
StartupServices::StartupServices() = default;
StartupServices::~StartupServices() = default;

// Made on the first call and kept, so all callers share one plug-in instance. The services own it;
// callers must not delete the pointer or use it after the services are gone.
VirtualDisplay *StartupServices::virtualDisplay()
{
    if (!m_virtualDisplay)
        m_virtualDisplay = std::make_unique<VirtualDisplay>(createVirtualDisplayPlugin());
    return m_virtualDisplay.get();
}

void StandInStartupServices::initVirtualDisplay()
{
    // The outcome comes through the callback, not a return value. An error text is a warning,
    // false without a text is only information, and success logs nothing.
    virtualDisplay()->initialize([](bool initialized, const QString &error) {
        if (!error.isEmpty())
            appLogger().warning(QStringLiteral("Virtual display initialize"), error);
        else if (!initialized)
            appLogger().info(QStringLiteral("Virtual display initialize: the plug-in answered false"));
    });
}

TelemetryDeviceInfo StandInStartupServices::readDeviceInfo()
{
    return TelemetryDeviceInfo{QSysInfo::productType(), QLocale::system().name(), QString(),
                               QSysInfo::prettyProductName()};
}

// Ignores its arguments but still returns a client, so the tracker is given a real object and not
// null.
std::shared_ptr<TelemetryClient> StandInStartupServices::setUpApplicationInsights(
    const QString &, const TelemetryDeviceInfo &, const QString &, const QString &)
{
    standIn(QStringLiteral("Telemetry (events are logged at FINE)"));
    return std::make_shared<StandInTelemetryClient>();
}

std::shared_ptr<const EncoderProfiles> StandInStartupServices::loadEncoderProfiles(const QStringList &arguments)
{
    // The media engine's start-up: the DTLS certificate is made in the
    // background now so the first presentation does not wait for it.
    warmUpDtlsCertificate();
    // The quorvel:: prefix is needed: inside this method the plain name finds the member itself,
    // which hides the free function.
    return std::make_shared<const EncoderProfiles>(quorvel::loadEncoderProfiles(arguments, Preferences::instance()));
}

std::unique_ptr<ScreenStateSource> StandInStartupServices::createScreenStateSource()
{
    return createPlatformScreenStateSource();
}

std::unique_ptr<ConnectivitySource> StandInStartupServices::createConnectivitySource()
{
    return createPlatformConnectivitySource();
}

std::unique_ptr<DisplayInhibitor> StandInStartupServices::createDisplayInhibitor()
{
    return createPlatformDisplayInhibitor();
}

AudioOutputSwitcher *StandInStartupServices::createAudioOutputSwitcher(QObject *parent)
{
    // release() takes the object out of its unique_ptr, so from here on its lifetime rests with
    // the parent passed in.
    AudioOutputSwitcher *switcher = quorvel::createAudioOutputSwitcher({}, Preferences::instance(), parent).release();
    // Puts back the sound output an earlier run left on the virtual device.
    switcher->restoreAfterUncleanExit();
    return switcher;
}

RtcSender *StandInStartupServices::createRtcSender(QObject *parent)
{
    // Owned by the parent; a caller that passes null has to delete the sender itself.
    return new RtcSender(parent);
}

// The composition exists from construction on, because startApp() calls initCrashReporting()
// before any other service.
ProductionStartupServices::ProductionStartupServices(const Flavor &flavor)
    : m_telemetry(std::make_unique<TelemetryComposition>(flavor))
{
}

ProductionStartupServices::~ProductionStartupServices() = default;

void ProductionStartupServices::initCrashReporting(const CrashReportConfig &config)
{
    // The version is fetched here because the call carries only the configuration and runs before
    // startMainWindow() has read the version.
    m_telemetry->initCrashReporting(config, installedAppVersion());
}

void ProductionStartupServices::setCrashReportUser(const QString &instanceId)
{
    m_telemetry->setCrashReportUser(instanceId);
}

void ProductionStartupServices::captureCrashReport(const QString &error, const QString &stackTrace)
{
    m_telemetry->captureCrashReport(error, stackTrace);
}

TelemetryDeviceInfo ProductionStartupServices::readDeviceInfo() { return readTelemetryDeviceInfo(); }

std::shared_ptr<AnalyticsClient> ProductionStartupServices::createAnalyticsClient()
{
    return m_telemetry->analyticsClient();
}

std::shared_ptr<RequestTracing> ProductionStartupServices::requestTracing()
{
    return m_telemetry->requestTracing();
}

std::shared_ptr<TelemetryClient> ProductionStartupServices::setUpApplicationInsights(
    const QString &appVersion, const TelemetryDeviceInfo &device, const QString &sessionId,
    const QString &instanceId)
{
    return m_telemetry->setUpApplicationInsights(appVersion, device, sessionId, instanceId);
}

void ProductionStartupServices::followConnectivity(ConnectivityMonitor &monitor)
{
    // Called by start-up after the monitor has its source and before it is started.
    m_telemetry->followConnectivity(monitor);
}

// The caller owns the result and must keep it alive as long as AppStartup, which holds only a
// reference to it.
std::unique_ptr<StartupServices> defaultStartupServices(const Flavor &flavor)
{
    return std::make_unique<ProductionStartupServices>(flavor);
}

DeviceDiscovery::Parts StartupServices::deviceDiscoveryParts()
{
    DeviceDiscovery::Parts parts;
    // A factory rather than a browser: each call makes a fresh one, and none exists until
    // discovery asks.
    parts.createBrowser = [] { return std::make_unique<AvahiDnsSdBrowser>(); };
    return parts;
}

// Qualified for the same reason as the encoder profiles: the bare name would call this method
// again without end.
QFuture<void> StartupServices::loadHyphenationPatterns() { return quorvel::loadHyphenationPatterns(); }

} // namespace quorvel
