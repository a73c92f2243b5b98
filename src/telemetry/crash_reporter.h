#pragma once
// Our client of the crash-report service. Reports (events with the user,
// environment, release and the breadcrumbs so far; an exception with its stack
// or a log message) are written in the service's envelope format and queued on
// the retrying HTTP client, so they survive a time offline within its limits.
// Every text taken from the program (breadcrumbs, messages, errors, addresses)
// goes through the log masking first.
//
// CrashReportBridge is the logging integration: records at INFO and above
// become breadcrumbs, SEVERE records become events, rate-limited.

#include "base/logging.h"
#include "telemetry/crash_report_dsn.h"
#include "telemetry/retrying_http_client.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace quorvel {

struct CrashReportOptions {
    CrashReportDsn dsn;
    QString environment = QStringLiteral("prod");
    QString release;             // "quorvel-sender@<version>"
    QString clientName;          // "quorvel-sender/<version>"
    double tracesSampleRate = 0; // the share of transactions sent
    int maxBreadcrumbs = 100;
    std::function<double()> random; // [0, 1); QRandomGenerator when empty
};

class CrashReporter : public QObject
{
    Q_OBJECT

public:
    CrashReporter(RetryingHttpClient &http, TelemetryTimer &timer, CrashReportOptions options,
                  QObject *parent = nullptr);

    // The user of every later report; no other user fields.
    void setUser(const QString &id);

    // Thread-safe.
    void addBreadcrumb(const LogRecord &record);

    // The calls below queue one report each; on this object's thread.
    void captureException(const QString &error, const QString &stackTrace, bool handled);
    void captureLogRecord(const LogRecord &record);
    void captureFailedRequest(const QString &url, int statusCode);

    // One transaction at a time; sampled at the traces sample rate.
    void startTransaction(const QString &name, const QString &operation);
    void finishTransaction(const QString &status);

    // The event JSON as it is sent, for a report of the given kind.
    nlohmann::ordered_json baseEvent(const char *level) const;

private:
    void queue(nlohmann::ordered_json event, const char *type = "event");

    RetryingHttpClient &m_http;
    TelemetryTimer &m_timer;
    const CrashReportOptions m_options;
    QString m_userId;
    mutable QMutex m_breadcrumbMutex;
    std::deque<nlohmann::ordered_json> m_breadcrumbs;
    struct Transaction {
        QString name;
        QString operation;
        QDateTime start;
        bool sampled = false;
    };
    std::optional<Transaction> m_transaction;
};

// Limits the SEVERE records that become reports: one a message text per
// hour, at most ten in all per hour. An offline PC logs a SEVERE line for
// every analytics event; without this each would be a report.
class SevereReportLimiter
{
public:
    static constexpr int kPerHour = 10;

    bool allow(const QString &message, const QDateTime &now);

private:
    std::map<QString, QDateTime> m_lastByMessage;
    std::deque<QDateTime> m_recent;
};

class CrashReportBridge : public QObject
{
    Q_OBJECT

public:
    CrashReportBridge(CrashReporter &reporter, TelemetryTimer &timer, QObject *parent = nullptr);
    ~CrashReportBridge() override;

private:
    void onRecord(const LogRecord &record);

    CrashReporter &m_reporter;
    TelemetryTimer &m_timer;
    QMutex m_mutex;
    SevereReportLimiter m_limiter;
    int m_sink = 0;
};

} // namespace quorvel
