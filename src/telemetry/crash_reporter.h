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
#include "telemetry/pending_crash_reports.h"
#include "telemetry/retrying_http_client.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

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
    // Where reports of unhandled errors and fatal signals wait until the
    // service has them (PendingCrashReports), and where the fatal-signal
    // handler is pointed; nothing is kept on disk when empty.
    QString pendingFolder;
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

class CrashReporter : public QObject
{
    Q_OBJECT

public:
    CrashReporter(RetryingHttpClient &http, TelemetryTimer &timer, CrashReportOptions options,
                  QObject *parent = nullptr);

    // The user of every later report; no other user fields.
    void setUser(const QString &id);

    // Queues the reports kept on disk by earlier runs (crash files become
    // reports first), each deleted once the service answers with a 2xx.
    void sendPendingReports();

    // Thread-safe.
    void addBreadcrumb(const LogRecord &record);

    // The calls below queue one report each; on this object's thread. An
    // unhandled error is reported within the limit of SevereReportLimiter,
    // shared with the SEVERE records: a peer whose every message fails must
    // not flood the service.
    void captureException(const QString &error, const QString &stackTrace, bool handled);
    void captureLogRecord(const LogRecord &record);
    void captureFailedRequest(const QString &url, int statusCode);

    // One transaction at a time; sampled at the traces sample rate.
    void startTransaction(const QString &name, const QString &operation);
    void finishTransaction(const QString &status);

    // The event JSON as it is sent, for a report of the given kind.
    nlohmann::ordered_json baseEvent(const char *level) const;
    // The parts of every event that do not change from one to the next
    // (platform, logger, environment, release, user).
    nlohmann::ordered_json fixedParts() const;
    // The event of a fatal signal read back from its crash file.
    nlohmann::ordered_json fatalCrashEvent(const FatalCrash &crash) const;

    // Whether a report of this text is within the hourly limit (and counts
    // it when it is). Thread-safe.
    bool withinReportLimit(const QString &text);

private:
    void queue(nlohmann::ordered_json event, const char *type = "event");
    QByteArray envelopeBody(const nlohmann::ordered_json &event, const char *type) const;
    // Sends an envelope; a kept file is deleted after a 2xx.
    void send(QByteArray body, const QString &keptFile = {});
    void publishFixedParts() const;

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
    QMutex m_limitMutex;
    SevereReportLimiter m_limiter;
    std::optional<PendingCrashReports> m_pending;
    QStringList m_keptBySelf; // this run's kept files, already queued
};

class CrashReportBridge : public QObject
{
    Q_OBJECT

public:
    CrashReportBridge(CrashReporter &reporter, QObject *parent = nullptr);
    ~CrashReportBridge() override;

private:
    void onRecord(const LogRecord &record);

    CrashReporter &m_reporter;
    int m_sink = 0;
};

} // namespace quorvel
