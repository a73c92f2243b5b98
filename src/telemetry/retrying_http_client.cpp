/*
 * Sends queued requests one after another, driven by timer callbacks and reply signals. send() and
 * resetBackoff() only arm the flush timer; flush() takes the front entry out of the queue, and
 * finish() either ends it or puts it back, then sees that another flush is armed. m_flushTimer,
 * m_inFlight and m_backoff are the state they share. Nothing here is locked, so calls belong on
 * the object's own thread.
 */
#include "telemetry/retrying_http_client.h"

#include "base/logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace quorvel {

RetryingHttpClient::RetryingHttpClient(QNetworkAccessManager &network, TelemetryTimer &timer,
                                       RetryPolicy policy, QObject *parent)
    : QObject(parent), m_network(network), m_timer(timer), m_policy(policy),
      m_backoff(policy.initialBackoff)
{
}

RetryingHttpClient::~RetryingHttpClient()
{
    cancelPendingFlush();
    if (m_timeoutTimer)
        m_timer.cancel(m_timeoutTimer);
    if (m_reply) {
        // Disconnecting comes first because abort() emits finished, which would otherwise run
        // finish() on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void RetryingHttpClient::send(TelemetryRequest request)
{
    m_queue.push_back({std::move(request), m_timer.now()});
    while (static_cast<int>(m_queue.size()) > m_policy.maxQueued)
        m_queue.pop_front();
    dropExpired();
    // While a request is in flight its answer schedules the next flush.
    if (!m_flushTimer && !m_inFlight)
        schedule(m_policy.flushDelay);
}

void RetryingHttpClient::resetBackoff()
{
    cancelPendingFlush();
    m_backoff = m_policy.initialBackoff;
    schedule(m_policy.flushDelay);
}

void RetryingHttpClient::dropExpired()
{
    // queuedAt is set once in send() and travels with the entry through retries, so the age counts
    // from the first queuing, not from the last attempt.
    const QDateTime oldest = m_timer.now().addMSecs(-m_policy.maxAge.count());
    std::erase_if(m_queue, [&](const QueuedRequest &entry) { return entry.queuedAt < oldest; });
}

void RetryingHttpClient::schedule(std::chrono::milliseconds delay)
{
    cancelPendingFlush();
    m_flushTimer = m_timer.start(delay, [this] {
        // Cleared before flush() so that the id of a timer that has already fired is not taken for
        // a pending one.
        m_flushTimer = 0;
        flush();
    });
}

void RetryingHttpClient::cancelPendingFlush()
{
    if (m_flushTimer)
        m_timer.cancel(m_flushTimer);
    m_flushTimer = 0;
}

void RetryingHttpClient::flush()
{
    // One request at a time: two in flight could reorder or duplicate them.
    if (m_inFlight)
        return;
    dropExpired();
    if (m_queue.empty())
        return;
    // The entry leaves the queue while in flight, so neither the size limit nor the expiry can
    // drop it in the meantime.
    QueuedRequest entry = std::move(m_queue.front());
    m_queue.pop_front();

    QNetworkRequest request(entry.request.url);
    for (const auto &[name, value] : entry.request.headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_policy.maxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    m_inFlight = true;
    QNetworkReply *reply = m_network.sendCustomRequest(request, entry.request.method, entry.request.body);
    m_reply = reply;
    // The answer's body is not read: it is thrown away as it comes.
    connect(reply, &QNetworkReply::readyRead, this, [reply] { reply->skip(reply->bytesAvailable()); });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, entry = std::move(entry)]() mutable { finish(std::move(entry), reply); });
    m_timeoutTimer = m_timer.start(m_policy.requestTimeout, [this, reply] {
        // Cleared first because abort() leads into finish(), which would otherwise cancel the
        // timer that is just firing.
        m_timeoutTimer = 0;
        reply->abort(); // finishes the reply without a status: a transport error
    });
}

void RetryingHttpClient::finish(QueuedRequest entry, QNetworkReply *reply)
{
    reply->disconnect(this);
    reply->deleteLater();
    m_reply = nullptr;
    m_inFlight = false;
    if (m_timeoutTimer)
        m_timer.cancel(m_timeoutTimer);
    m_timeoutTimer = 0;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code < 200 || code > 299)
            appLogger().warning(QStringLiteral("Telemetry submission failed: ") + QString::number(code));
        m_backoff = m_policy.initialBackoff;
        // Armed before the callback runs, so a send() made from inside it finds a pending flush
        // and does not restart the delay.
        schedule(m_policy.flushDelay);
        if (entry.request.answered)
            entry.request.answered(code);
        return;
    }
    // No answer: back to the front, retried after the back-off.
    m_queue.push_front(std::move(entry));
    // The returned request is now the oldest, so it is the one dropped when 60 others were queued
    // while it was out.
    while (static_cast<int>(m_queue.size()) > m_policy.maxQueued)
        m_queue.pop_front();
    // A flush already pending here was armed by resetBackoff() during the request; it is kept, as
    // the longer back-off would replace it.
    if (!m_flushTimer)
        schedule(m_backoff);
    // Doubled after use: with the default policy the waits are 5, 10, 20 seconds and so on up to
    // 2560, then 3600, because 5120 is over the cap.
    m_backoff = std::min(m_backoff * 2, m_policy.maxBackoff);
}

ConnectivityAwareHttpClient::ConnectivityAwareHttpClient(RetryingHttpClient &client, QObject *parent)
    : QObject(parent), m_client(client)
{
}

// Only a change counts, so repeated reports of the same network do not keep cutting the back-off
// short. The first result also counts as a change, unless it is empty.
void ConnectivityAwareHttpClient::onConnectivityResult(const QString &result)
{
    if (result == m_last)
        return;
    m_last = result;
    if (result != u"none")
        m_client.resetBackoff();
}

} // namespace quorvel
