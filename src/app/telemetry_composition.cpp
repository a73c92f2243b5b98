/*
 * Builds the crash-report, telemetry and analytics services on demand, over one network access
 * manager and one timer that they share. Crash reporting and telemetry each get a retrying HTTP
 * client wrapped in a connectivity-aware one, and are built only when their address is usable.
 * Connectivity results come from the platform at first, or from the program's own monitor once
 * followConnectivity() is called, and reach both wrappers through onConnectivityResult().
 * initCrashReporting() has to run first: without a reporter, requestTracing() returns null and
 * captureCrashReport() does nothing.
 */
#include "app/telemetry_composition.h"

#include "app/pc_state/connectivity.h"

#include "base/logging.h"
#include "connection/cloud/instance_lookup.h"
#include "telemetry/analytics_client.h"
#include "telemetry/app_insights.h"
#include "telemetry/crash_reporter.h"
#include "telemetry/deployment_value.h"
#include "telemetry/retrying_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkInformation>

#include <utility>

namespace quorvel {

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
        // The last argument is the one difference from TelemetryComposition::captureCrashReport(),
        // which passes false.
        m_reporter.captureException(error, stackTrace, true);
    }

private:
    // Held by reference: the object can only be made once the reporter exists, and must not be
    // called after the reporter is gone.
    CrashReporter &m_reporter;
};

QString connectivityResultName(const QNetworkInformation &info)
{
    // Reachability is asked before the medium, so a machine with a Wi-Fi medium but no connection
    // gives "none", not "wifi". Any other reachability, unknown included, is named by its medium.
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
    // Replaced here, before any service is built, so the later uses of *m_timer need no null
    // check.
    if (!m_timer)
        m_timer = std::make_unique<SystemTelemetryTimer>();
}

// After the bridge, the other members go in reverse order of declaration, so the reporter,
// processors and clients are destroyed before the timer and network manager they were built on.
TelemetryComposition::~TelemetryComposition()
{
    // The bridge stops logging into the reporter before it goes.
    m_crashBridge.reset();
}

void TelemetryComposition::initCrashReporting(const CrashReportConfig &config, const QString &appVersion)
{
    // A second call changes nothing once a reporter exists. With an unusable address nothing is
    // kept but the log line, so another call parses and logs again.
    if (m_crashReporter)
        return;
    QString why;
    const auto dsn = parseCrashReportDsn(config.dsn, &why);
    // The order of the test matters: dsn is dereferenced only when parsing succeeded. The same
    // distinction picks the reason below, the parser's own text or the placeholder wording.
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
    // For version "1.4.0" the release ends in "@1.4.0" and the client name in "/1.4.0".
    options.release = QStringLiteral("quorvel-sender@") + appVersion;
    options.clientName = QStringLiteral("quorvel-sender/") + appVersion;
    // The sample rate is passed on as configured, while an empty environment has just been
    // replaced by "prod".
    options.tracesSampleRate = config.tracesSampleRate;
    options.pendingFolder = pendingCrashReportFolder();
    m_crashReporter = std::make_unique<CrashReporter>(*m_crashRetrying, *m_timer, options);
    m_crashBridge = std::make_unique<CrashReportBridge>(*m_crashReporter);
    m_requestTracing = std::make_shared<CrashReportTracing>(*m_crashReporter);
    watchPlatformConnectivity();
}

void TelemetryComposition::setCrashReportUser(const QString &instanceId)
{
    // The user is set before the pending reports are sent.
    if (m_crashReporter) {
        m_crashReporter->setUser(instanceId);
        // Only the main window's start sends what earlier runs left.
        m_crashReporter->sendPendingReports();
    }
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
    // Made at the first call and shared by later ones. It works on the network manager directly,
    // without a retrying client of its own here, so onConnectivityResult() does not reach it.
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
    // A later call gets the first client back and its arguments are ignored: the version, device,
    // session and instance of the first successful call stay in the context.
    if (m_telemetryClient)
        return m_telemetryClient;
    const QUrl endpoint(m_flavor.telemetryEndpoint);
    if (!isUsableServiceUrl(endpoint)) {
        appLogger().info(QStringLiteral("Telemetry: no telemetry address is configured (placeholder "
                                        "deployment values); events are not sent"));
        return nullptr;
    }
    // Built from the bottom up, as each layer is constructed from the one before: retrying client,
    // connectivity wrapper, transmission, buffer, client. Events enter at the client, the last one
    // made.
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
    // Either wrapper may be missing, when its service is unconfigured or not yet set up.
    if (m_telemetryHttp)
        m_telemetryHttp->onConnectivityResult(result);
    if (m_crashHttp)
        m_crashHttp->onConnectivityResult(result);
}

void TelemetryComposition::followConnectivity(ConnectivityMonitor &monitor)
{
    // The monitor replaces the platform's information: one source of results.
    m_watchingConnectivity = true;
    if (QNetworkInformation *info = QNetworkInformation::instance())
        disconnect(info, nullptr, this, nullptr);
    connect(&monitor, &ConnectivityMonitor::lastResultChanged, this, [this, &monitor] {
        onConnectivityResult(connectivityResultName(monitor.lastResult()));
    });
    // The signal covers later changes only, so the monitor's present result is handed over at
    // once.
    onConnectivityResult(connectivityResultName(monitor.lastResult()));
}

void TelemetryComposition::watchPlatformConnectivity()
{
    // Both set-ups call this; the flag keeps the second from connecting the signals again, which
    // would deliver each change twice.
    if (m_watchingConnectivity)
        return;
    // Set before the backend is loaded, so a system without one is tried, and logged, only once.
    m_watchingConnectivity = true;
    // instance() is null until a backend has been loaded. Only reachability is required of it: a
    // backend that cannot tell the medium reports it as unknown, which becomes "other" while
    // connected.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        appLogger().info(QStringLiteral("Telemetry: no connectivity information on this system; "
                                        "queued requests wait for their back-off"));
        return;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    const auto changed = [this, info] { onConnectivityResult(connectivityResultName(*info)); };
    // With this object as the context, both connections end when it is destroyed, so the lambda
    // cannot run on a dead object.
    connect(info, &QNetworkInformation::reachabilityChanged, this, changed);
    connect(info, &QNetworkInformation::transportMediumChanged, this, changed);
}

} // namespace quorvel
