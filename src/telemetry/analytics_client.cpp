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

constexpr int kTimeoutMs = 10000;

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

QNetworkRequest requestTo(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

} // namespace

HttpAnalyticsClient::HttpAnalyticsClient(QNetworkAccessManager &network, TelemetryTimer &timer,
                                         Endpoints endpoints)
    : m_network(network), m_timer(timer), m_endpoints(std::move(endpoints))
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
    fetchPublicIp([this, name, properties](const QString &ip) {
        QUrl url = m_endpoints.httpApi;
        url.setPath(QStringLiteral("/2/httpapi"));
        QNetworkRequest request = requestTo(url);
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Accept", "*/*");
        QNetworkReply *reply = m_network.post(request, jsonBytes(requestBody(name, properties, ip)));
        // The answer is not examined; its body is thrown away as it comes.
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [reply] { reply->skip(reply->bytesAvailable()); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
            reply->deleteLater();
            if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                appLogger().severe(QStringLiteral("Amplitude HTTP API Error: ") + reply->errorString());
        });
    });
}

void HttpAnalyticsClient::fetchPublicIp(std::function<void(const QString &)> done)
{
    QNetworkReply *reply = m_network.get(requestTo(m_endpoints.publicIp));
    // Only the first bytes are kept: a longer answer is no address.
    auto body = std::make_shared<QByteArray>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        const qint64 room = kMaxPublicIpLength + 2 - body->size();
        if (room > 0)
            body->append(reply->read(room));
        reply->skip(reply->bytesAvailable());
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, done = std::move(done)] {
        reply->deleteLater();
        if (body->size() <= kMaxPublicIpLength + 1)
            body->append(reply->read(kMaxPublicIpLength + 2 - body->size()));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString ip = QString::fromUtf8(*body).trimmed();
        if (status != 200 || ip.size() > kMaxPublicIpLength) {
            appLogger().warning(QStringLiteral("Amplitude HTTP API failed to get public IP"));
            done(QString());
            return;
        }
        done(ip);
    });
}

} // namespace quorvel
