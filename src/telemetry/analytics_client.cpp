/*
 * Sends each tracked event as its own POST, normally after a GET that learns the public address.
 * track() merges the properties, send() decides whether the event may go out, fetchPublicIp()
 * hands the address to post(), and postFinished() settles the event. m_inFlight rises once in
 * send() and falls once in postFinished(), so an admitted event must reach post() even when its
 * lookup fails. The outage flags are shared by both kinds of request. configure() has to come
 * before track(), which drops events until then.
 */
#include "telemetry/analytics_client.h"

#include "base/logging.h"
#include "base/masking.h"
#include "telemetry/deployment_value.h"
#include "telemetry/json_text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace quorvel {
namespace {

// Numbers and booleans keep their JSON type; any other type is sent as text, with secrets masked.
nlohmann::ordered_json jsonValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return utf8(maskChannelSecrets(value.toString()));
    }
}

QNetworkRequest requestTo(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    // A stalled request is aborted and still finishes, which gives its place in m_inFlight back.
    request.setTransferTimeout(timeoutMs);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

} // namespace

HttpAnalyticsClient::HttpAnalyticsClient(QNetworkAccessManager &network, TelemetryTimer &timer,
                                         Endpoints endpoints)
    : m_network(network), m_timer(timer), m_endpoints(std::move(endpoints)),
      m_guard(std::make_unique<QObject>())
{
}

void HttpAnalyticsClient::configure(const QString &apiKey, const QString &appVersion,
                                    const TelemetryDeviceInfo &device, const QString &deviceId,
                                    const QString &userId)
{
    m_apiKey = apiKey;
    m_appVersion = appVersion;
    m_device = device;
    m_deviceId = deviceId;
    m_userId = userId;
    // Both addresses are needed, since an event normally starts with a lookup.
    m_enabled = isUsableServiceUrl(m_endpoints.httpApi) && isUsableServiceUrl(m_endpoints.publicIp);
    if (!m_enabled)
        appLogger().info(QStringLiteral("Analytics: no service address is configured (placeholder "
                                        "deployment values); events are not sent"));
}

void HttpAnalyticsClient::setCommonProperty(const QString &key, const QString &value)
{
    m_common.set(key, value);
}

void HttpAnalyticsClient::setEventMode(std::optional<EventMode> mode) { m_mode = mode; }

void HttpAnalyticsClient::track(const QString &name, EventCategory category,
                                const EventProperties &properties, const QVariant &target)
{
    if (!m_enabled)
        return;
    send(name, buildEventProperties(properties, m_common, category, target, m_mode));
}

nlohmann::ordered_json HttpAnalyticsClient::requestBody(const QString &name,
                                                        const EventProperties &properties,
                                                        const QString &ip) const
{
    nlohmann::ordered_json eventProperties = nlohmann::ordered_json::object();
    for (const auto &[key, value] : properties.entries())
        eventProperties[utf8(key)] = jsonValue(value);
    // Before configure() the device fields are present but empty.
    const TelemetryDeviceInfo device = m_device.value_or(TelemetryDeviceInfo{});
    nlohmann::ordered_json event = {
        {"user_id", utf8(m_userId)},
        {"device_id", utf8(m_deviceId)},
        {"event_type", utf8(name)},
        {"time", m_timer.now().toMSecsSinceEpoch()},
        {"event_properties", eventProperties},
        {"user_properties", {{"device_type", utf8(device.osName + u' ' + device.model)}}},
        {"app_version", utf8(m_appVersion)},
        {"platform", utf8(device.osName)},
        {"os_name", utf8(device.osVersion)},
        {"language", utf8(device.locale)},
        {"ip", utf8(ip)},
    };
    return {{"api_key", utf8(m_apiKey)}, {"events", nlohmann::ordered_json::array({event})}};
}

void HttpAnalyticsClient::send(const QString &name, const EventProperties &properties)
{
    // While the service is down one probe at a time finds out when it is back.
    if ((m_serviceDown && m_inFlight > 0) || m_inFlight >= kMaxInFlight) {
        // With 16 events under way the 17th is dropped. During an outage the limit is one: if
        // three events were under way when it began, all three must finish before the next goes
        // out as a probe.
        ++m_notSent;
        return;
    }
    ++m_inFlight;
    // Within the minute after an unanswered lookup the event goes straight to its POST. Once the
    // minute is over, the next event looks up again; m_lookupDown stays set until a lookup is
    // answered.
    if (m_lookupDown && m_timer.now() < m_lookupRetryAt) {
        post(name, properties, QString());
        return;
    }
    fetchPublicIp([this, name, properties](const QString &ip) { post(name, properties, ip); });
}

void HttpAnalyticsClient::post(const QString &name, const EventProperties &properties, const QString &ip)
{
    // The configured address gives scheme, host and port; setPath() replaces a path it may have.
    QUrl url = m_endpoints.httpApi;
    url.setPath(QStringLiteral("/2/httpapi"));
    QNetworkRequest request = requestTo(url, m_endpoints.timeoutMs);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "*/*");
    QNetworkReply *reply = m_network.post(request, jsonBytes(requestBody(name, properties, ip)));
    // The answer is not examined; its body is thrown away as it comes.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply] { reply->skip(reply->bytesAvailable()); });
    // Tied to the reply itself, so the reply is freed even when the client no longer exists.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, m_guard.get(), [this, reply] {
        // A status code means that the service answered, whatever it said: a 500 counts as
        // answered, a refused connection or a timeout does not.
        postFinished(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(),
                     reply->errorString());
    });
}

HttpAnalyticsClient::~HttpAnalyticsClient() = default;

void HttpAnalyticsClient::postFinished(bool answered, const QString &error)
{
    // Lowered first, so the check of m_inFlight further down sees only the other events.
    --m_inFlight;
    // A lookup that got no answer is told only when the event itself went out:
    // otherwise the event's own failure is the outage's line.
    if (!answered) {
        m_serviceDown = true;
        reportOutage(QStringLiteral("Amplitude HTTP API Error: ") + error, LogLevel::Severe);
    } else {
        m_serviceDown = false;
        if (m_lookupUntold)
            reportOutage(QStringLiteral("Amplitude HTTP API failed to get public IP"), LogLevel::Warning);
    }
    m_lookupUntold = false;
    // The closing line waits for the last event under way. Clearing the flags earlier would let a
    // late failure of the same outage be logged as a new one.
    if (m_inFlight > 0 || m_serviceDown || m_lookupDown)
        return;
    if (m_outageReported)
        appLogger().info(QStringLiteral("Analytics: the service answers again; %1 events were not sent "
                                        "while it did not").arg(m_notSent));
    else if (m_notSent > 0)
        appLogger().info(QStringLiteral("Analytics: %1 events were not sent: too many at once").arg(m_notSent));
    m_outageReported = false;
    m_notSent = 0;
}

void HttpAnalyticsClient::lookupFailed(bool answered)
{
    // A refusal or an overlong answer shows that the echo service is reachable: it is logged each
    // time and the next event looks up again without a wait.
    if (answered) {
        appLogger().warning(QStringLiteral("Amplitude HTTP API failed to get public IP"));
        return;
    }
    m_lookupDown = true;
    m_lookupRetryAt = m_timer.now().addSecs(kLookupRetry.count());
    m_lookupUntold = true;
}

void HttpAnalyticsClient::reportOutage(const QString &line, LogLevel level)
{
    // exchange() returns the old value, so only the first call logs until postFinished() clears
    // the flag.
    if (!std::exchange(m_outageReported, true))
        appLogger().log(level, line);
}

// Calls done exactly once when the reply finishes, on success and on failure, because send()
// relies on it to go on to post(). If the client is destroyed first, done is not called.
void HttpAnalyticsClient::fetchPublicIp(std::function<void(const QString &)> done)
{
    QNetworkReply *reply = m_network.get(requestTo(m_endpoints.publicIp, m_endpoints.timeoutMs));
    // Only the first bytes are kept: a longer answer is no address.
    auto body = std::make_shared<QByteArray>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        // Room for 64 characters and a two-byte line ending, 66 bytes in all. A 64-character
        // address with its line ending is trimmed to 64 and accepted; 66 bytes without white space
        // stay too long and are refused below.
        const qint64 room = kMaxPublicIpLength + 2 - body->size();
        if (room > 0)
            body->append(reply->read(room));
        reply->skip(reply->bytesAvailable());
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, m_guard.get(), [this, reply, body, done = std::move(done)] {
        // An aborted or failed reply is closed: nothing is left to read.
        if (reply->isOpen() && body->size() <= kMaxPublicIpLength + 1)
            body->append(reply->read(kMaxPublicIpLength + 2 - body->size()));
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QString ip = QString::fromUtf8(*body).trimmed();
        // Any HTTP answer ends the lookup outage, even an error status.
        if (statusAttribute.isValid())
            m_lookupDown = false;
        // Without an answer the attribute is invalid and toInt() gives 0, so transport failures
        // take this branch too.
        if (statusAttribute.toInt() != 200 || ip.size() > kMaxPublicIpLength) {
            lookupFailed(statusAttribute.isValid());
            done(QString());
            return;
        }
        done(ip);
    });
}

} // namespace quorvel
