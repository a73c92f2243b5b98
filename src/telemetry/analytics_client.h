#pragma once
// The product-analytics client: one POST per categorized event to the
// service's HTTP API, each after a lookup of the PC's public address at an
// echo service. No queue and no retry: an event that cannot be sent is lost
// after a log line. Until configure() is given usable addresses nothing is
// sent.
//
// An unreachable service is one outage, not one failure per event: its first
// transport failure gives the one failure line (the POST's; the lookup's when
// only the echo service is out); while it lasts one event at a
// time goes out as a probe, the others are dropped and counted, and the first
// answer ends the outage with the count. A public-address lookup that gets no
// answer is not tried again for a minute; events meanwhile carry "". At most
// kMaxInFlight events are under way at once, so a burst costs bounded memory.

#include "base/event_tracking.h"
#include "base/logging.h"
#include "telemetry/telemetry_timer.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QObject;

namespace quorvel {

class HttpAnalyticsClient : public AnalyticsClient
{
public:
    // The longest echo answer taken as an address (an IPv6 address with a
    // zone fits); a longer one gives "".
    static constexpr int kMaxPublicIpLength = 64;
    static constexpr int kMaxInFlight = 16;
    static constexpr std::chrono::seconds kLookupRetry{60};

    struct Endpoints {
        QUrl httpApi;  // the service's base address; events go to "/2/httpapi"
        QUrl publicIp; // the echo service
        int timeoutMs = 10000; // per request, without an answer
    };

    HttpAnalyticsClient(QNetworkAccessManager &network, TelemetryTimer &timer, Endpoints endpoints);
    ~HttpAnalyticsClient() override;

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
    // Events under way (looked up or posted, not yet answered or failed).
    int inFlight() const { return m_inFlight; }
    // Asks the echo service; "" on any failure.
    void fetchPublicIp(std::function<void(const QString &)> done);

private:
    void send(const QString &name, const EventProperties &properties);
    void post(const QString &name, const EventProperties &properties, const QString &ip);
    void postFinished(bool answered, const QString &error);
    void lookupFailed(bool answered);
    void reportOutage(const QString &line, LogLevel level);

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

    // Replies that finish after this client is gone reach nothing.
    std::unique_ptr<QObject> m_guard;
    int m_inFlight = 0;
    bool m_serviceDown = false; // a POST got no answer; probing one at a time
    bool m_lookupDown = false;  // a lookup got no answer
    bool m_lookupUntold = false; // ... and no line said so yet
    QDateTime m_lookupRetryAt;
    bool m_outageReported = false;
    int m_notSent = 0; // dropped since the last report
};

} // namespace quorvel
