#pragma once
// The composition root's telemetry part: the telemetry, analytics and
// crash-report services and the HTTP clients under them, made by the start-up
// before the rest of the graph.

#include "app/flavor.h"
#include "base/telemetry_device_info.h"
#include "telemetry/telemetry_timer.h"

#include <QObject>
#include <QString>

#include <memory>

class QNetworkAccessManager;

namespace quorvel {

class AnalyticsClient;
class BufferedProcessor;
class ConnectivityAwareHttpClient;
class CrashReportBridge;
class CrashReporter;
class RequestTracing;
class RetryingHttpClient;
class TelemetryClient;
class TransmissionProcessor;

// The telemetry, analytics and crash-report services, made by the start-up
// before the rest of the graph (crash reporting comes first of all): one
// network access manager, a retrying, connectivity-aware HTTP client for the
// telemetry service and one for crash reports, the telemetry processors and
// client, the analytics client, the crash reporter and its logging bridge.
// A service whose deployment values are placeholders (".example") logs one
// line and sends nothing.
class ConnectivityMonitor;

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
    // Takes the connectivity from the program's own monitor from now on
    // (which polls the interfaces where the platform has no network
    // information), instead of the platform's network information: queued
    // requests go out as soon as the network is back.
    void followConnectivity(ConnectivityMonitor &monitor);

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
