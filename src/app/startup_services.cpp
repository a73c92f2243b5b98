#include "app/startup_services.h"

#include "app/app_config.h"
#include "app/app_identity.h"
#include "app/event_tracking.h"
#include "app/logging.h"
#include "media/plugins/audio_output_switcher.h"
#include "media/rtc/dtls_warmup.h"
#include "media/rtc/encoder_profiles.h"
#include "media/rtc/rtc_sender.h"
#include "media/rtc/rtc_sender_adapter.h"

#include <QLocale>
#include <QObject>
#include <QSysInfo>

namespace quorvel {
namespace {

void standIn(const QString &what)
{
    appLogger().info(what + QStringLiteral(": stand-in, not available in this build yet"));
}

AppObjects *g_appObjects = nullptr;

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

void StandInStartupServices::initVirtualDisplay() { standIn(QStringLiteral("Virtual display initialize")); }

TelemetryDeviceInfo StandInStartupServices::readDeviceInfo()
{
    return TelemetryDeviceInfo{QSysInfo::productType(), QLocale::system().name(), QString(),
                               QSysInfo::prettyProductName()};
}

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
    return std::make_shared<const EncoderProfiles>(quorvel::loadEncoderProfiles(arguments));
}

void StandInStartupServices::startScreenStateService() { standIn(QStringLiteral("Screen state service")); }

void StandInStartupServices::startConnectivityMonitor()
{
    standIn(QStringLiteral("Connectivity monitor"));
}

QObject *StandInStartupServices::createAudioOutputSwitcher(QObject *parent)
{
    AudioOutputSwitcher *switcher = quorvel::createAudioOutputSwitcher({}, parent).release();
    // Puts back the sound output an earlier run left on the virtual device.
    switcher->restoreAfterUncleanExit();
    return switcher;
}

QObject *StandInStartupServices::createRtcSender(QObject *parent)
{
    auto *sender = new RtcSender(parent);
    sender->setIceGatheringContinually(iceGatheringContinually);
    return sender;
}

std::unique_ptr<StartupServices> defaultStartupServices()
{
    return std::make_unique<StandInStartupServices>();
}

std::shared_ptr<RtcSenderPort> createProgramRtcSender()
{
    RtcSenderAdapter::Options options;
    if (AppObjects *objects = AppObjects::current()) {
        options.sender = qobject_cast<RtcSender *>(objects->rtcSender());
        options.audioOutputSwitcher = qobject_cast<AudioOutputSwitcher *>(objects->audioOutputSwitcher());
    }
    options.encoderProfiles = []() -> std::shared_ptr<const EncoderProfiles> {
        return AppConfig::current() ? AppConfig::current()->encoderProfiles() : nullptr;
    };
    return std::make_shared<RtcSenderAdapter>(std::move(options));
}

AppObjects::AppObjects(StartupServices &services, QObject *owner)
    : m_services(services), m_owner(owner)
{
}

AppObjects *AppObjects::current() { return g_appObjects; }

void AppObjects::setCurrent(AppObjects *objects) { g_appObjects = objects; }

QObject *AppObjects::audioOutputSwitcher()
{
    if (!m_audioOutputSwitcher)
        m_audioOutputSwitcher = m_services.createAudioOutputSwitcher(m_owner);
    return m_audioOutputSwitcher;
}

QObject *AppObjects::rtcSender()
{
    if (!m_rtcSender)
        m_rtcSender = m_services.createRtcSender(m_owner);
    return m_rtcSender;
}

} // namespace quorvel
