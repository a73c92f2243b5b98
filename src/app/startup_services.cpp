#include "app/startup_services.h"

#include "app/event_tracking.h"
#include "app/logging.h"
#include "media/plugins/audio_output_switcher.h"

#include <QLocale>
#include <QObject>
#include <QSysInfo>

namespace quorvel {
namespace {

void standIn(const QString &what)
{
    appLogger().info(what + QStringLiteral(": stand-in, not available in this build yet"));
}

QObject *namedObject(const QString &name, QObject *parent)
{
    standIn(name);
    auto *object = new QObject(parent);
    object->setObjectName(name + QStringLiteral(" (stand-in)"));
    return object;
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

std::shared_ptr<const EncoderProfiles> StandInStartupServices::loadEncoderProfiles(const QStringList &)
{
    standIn(QStringLiteral("Encoder profiles"));
    return nullptr;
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
    return namedObject(QStringLiteral("RTC sender"), parent);
}

std::unique_ptr<StartupServices> defaultStartupServices()
{
    return std::make_unique<StandInStartupServices>();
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
