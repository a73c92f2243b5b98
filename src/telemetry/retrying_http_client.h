#pragma once
// The HTTP client under the telemetry and crash-report services. It never
// fails towards its caller: send() queues the request and returns; the queue
// goes out one request at a time, oldest first. An answer with any HTTP status
// ends the request (a status outside 200-299 is logged and not retried); no
// answer at all (refused, unreachable, TLS failure, time-out) puts the request
// back at the front and retries after a back-off that doubles from 5 s up to
// 1 hour. Requests older than 12 hours and the oldest of more than 60 are
// dropped. The queue lives in memory only.

#include "telemetry/telemetry_timer.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorvel {

struct TelemetryRequest {
    QUrl url;
    QByteArray method = "POST";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Called with the HTTP status when an answer ends the request; not
    // called for a request that is dropped unanswered.
    std::function<void(int status)> answered;
};

struct RetryPolicy {
    std::chrono::milliseconds flushDelay{100};
    std::chrono::milliseconds initialBackoff{5000};
    std::chrono::milliseconds maxBackoff{std::chrono::hours(1)};
    std::chrono::milliseconds maxAge{std::chrono::hours(12)};
    int maxQueued = 60;
    std::chrono::milliseconds requestTimeout{10000};
    int maxRedirects = 5;
};

class RetryingHttpClient : public QObject
{
    Q_OBJECT

public:
    RetryingHttpClient(QNetworkAccessManager &network, TelemetryTimer &timer, RetryPolicy policy = {},
                       QObject *parent = nullptr);
    ~RetryingHttpClient() override;

    // Queues the request; it is sent later, whatever happens to it.
    void send(TelemetryRequest request);
    // Cancels a pending flush, sets the back-off to its initial value and
    // flushes after the flush delay.
    void resetBackoff();

    int queued() const { return static_cast<int>(m_queue.size()); }
    bool inFlight() const { return m_inFlight; }
    std::chrono::milliseconds backoff() const { return m_backoff; }

private:
    struct QueuedRequest {
        TelemetryRequest request;
        QDateTime queuedAt;
    };

    void dropExpired();
    void schedule(std::chrono::milliseconds delay);
    void cancelPendingFlush();
    void flush();
    void finish(QueuedRequest entry, QNetworkReply *reply);

    QNetworkAccessManager &m_network;
    TelemetryTimer &m_timer;
    const RetryPolicy m_policy;
    std::deque<QueuedRequest> m_queue;
    std::chrono::milliseconds m_backoff;
    int m_flushTimer = 0; // pending flush, 0 when none
    bool m_inFlight = false;
    QPointer<QNetworkReply> m_reply;
    int m_timeoutTimer = 0;
};

// The retrying client that also watches the network: a change of the
// connectivity result to anything but "none" resets the back-off, so queued
// requests go out at once when the network comes back.
class ConnectivityAwareHttpClient : public QObject
{
    Q_OBJECT

public:
    explicit ConnectivityAwareHttpClient(RetryingHttpClient &client, QObject *parent = nullptr);

    void send(TelemetryRequest request) { m_client.send(std::move(request)); }
    RetryingHttpClient &retrying() const { return m_client; }

public Q_SLOTS:
    // A connectivity result by its name: "wifi", "ethernet", "none", ...
    void onConnectivityResult(const QString &result);

private:
    RetryingHttpClient &m_client;
    QString m_last; // empty: none seen yet
};

} // namespace quorvel
