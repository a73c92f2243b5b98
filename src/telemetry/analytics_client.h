#pragma once
// The product-analytics client: one POST per categorized event to the
// service's HTTP API, each after a lookup of the PC's public address at an
// echo service. No queue and no retry: an event that cannot be sent is lost
// after a log line. Until configure() is given usable addresses nothing is
// sent.

#include "base/event_tracking.h"
#include "telemetry/telemetry_timer.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>

class QNetworkAccessManager;

namespace quorvel {

class HttpAnalyticsClient : public AnalyticsClient
{
public:
    // The longest echo answer taken as an address (an IPv6 address with a
    // zone fits); a longer one gives "".
    static constexpr int kMaxPublicIpLength = 64;

    struct Endpoints {
        QUrl httpApi;  // the service's base address; events go to "/2/httpapi"
        QUrl publicIp; // the echo service
    };

    HttpAnalyticsClient(QNetworkAccessManager &network, TelemetryTimer &timer, Endpoints endpoints);

    void configure(const QString &apiKey, const QString &appVersion,
                   const TelemetryDeviceInfo &device, const QString &deviceId,
                   const QString &userId) override;
    void setCommonProperty(const QString &key, const QString &value) override;
    void setEventMode(std::optional<EventMode> mode) override;
    void track(const QString &name, EventCategory category, const EventProperties &properties,
               const QVariant &target) override;

    // The request body of one event.
    nlohmann::ordered_json requestBody(const QString &name, const EventProperties &properties,
                                       const QString &ip) const;
    // Asks the echo service; "" on any failure.
    void fetchPublicIp(std::function<void(const QString &)> done);

private:
    void send(const QString &name, const EventProperties &properties);

    QNetworkAccessManager &m_network;
    TelemetryTimer &m_timer;
    const Endpoints m_endpoints;
    bool m_enabled = false;
    QString m_apiKey;
    QString m_appVersion;
    std::optional<TelemetryDeviceInfo> m_device;
    QString m_deviceId;
    QString m_userId;
    EventProperties m_common;
    std::optional<EventMode> m_mode;
};

} // namespace quorvel
