#pragma once
// The start-up's calls into subsystems that live elsewhere: crash reporting,
// the virtual-display plug-in, device information, telemetry set-up, encoder
// profiles, the screen-state and connectivity listeners and the two app-wide
// objects (audio-output switcher, RTC sender).
//
// StandInStartupServices implements each call as a stand-in that says so in a
// log line. A real implementation is installed by deriving from
// StandInStartupServices, overriding the calls it provides, and returning it
// from the function that main() uses (defaultStartupServices() in
// startup_services.cpp); tests pass their own object to AppStartup.

#include "app/flavor.h"
#include "app/telemetry_device_info.h"

#include <QString>
#include <QStringList>

#include <memory>

class QObject;

namespace quorvel {

struct EncoderProfiles;
class RtcSenderPort;
class TelemetryClient;

class StartupServices
{
public:
    virtual ~StartupServices() = default;

    // Crash reporting: started, not waited for.
    virtual void initCrashReporting(const CrashReportConfig &config) = 0;
    virtual void setCrashReportUser(const QString &instanceId) = 0;
    // Returns once the report has been captured.
    virtual void captureCrashReport(const QString &error, const QString &stackTrace) = 0;

    // The virtual-display plug-in's "initialize".
    virtual void initVirtualDisplay() = 0;
    virtual TelemetryDeviceInfo readDeviceInfo() = 0;
    // Sets up the telemetry service; the start-up hands the client to the
    // event tracker.
    virtual std::shared_ptr<TelemetryClient> setUpApplicationInsights(
        const QString &appVersion, const TelemetryDeviceInfo &device, const QString &sessionId,
        const QString &instanceId) = 0;
    // From the command line ("--profiles", "--selected-profile") and the
    // "SelectedProfile" preference.
    virtual std::shared_ptr<const EncoderProfiles> loadEncoderProfiles(const QStringList &arguments) = 0;
    virtual void startScreenStateService() = 0;
    // Started, not waited for.
    virtual void startConnectivityMonitor() = 0;

    // The app-wide objects, made on first lookup (see AppObjects).
    virtual QObject *createAudioOutputSwitcher(QObject *parent) = 0;
    virtual QObject *createRtcSender(QObject *parent) = 0;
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
    void startScreenStateService() override;
    void startConnectivityMonitor() override;
    QObject *createAudioOutputSwitcher(QObject *parent) override;
    QObject *createRtcSender(QObject *parent) override;
};

// The services main() uses.
std::unique_ptr<StartupServices> defaultStartupServices();

// The presentation controller's RTC sender: the app-wide sender and audio
// switcher of AppObjects::current() with the loaded encoder profiles (a
// sender of its own when start-up has not made the app-wide objects).
std::shared_ptr<RtcSenderPort> createProgramRtcSender();

// The app-wide objects of the UI tree, each made on its first lookup (the
// start-up looks the audio switcher up itself, at launch) and kept
// for the program's life.
class AppObjects
{
public:
    AppObjects(StartupServices &services, QObject *owner);
    static AppObjects *current();
    static void setCurrent(AppObjects *objects);

    QObject *audioOutputSwitcher();
    QObject *rtcSender();

private:
    StartupServices &m_services;
    QObject *m_owner;
    QObject *m_audioOutputSwitcher = nullptr;
    QObject *m_rtcSender = nullptr;
};

} // namespace quorvel
