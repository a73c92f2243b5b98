#pragma once
// The telemetry service's client: events are turned into track envelopes,
// held by a buffered processor (up to 50, or 30 s) and posted as one JSON
// array per batch by the transmission processor through the connectivity-aware
// HTTP client.

#include "base/event_tracking.h"
#include "base/telemetry_device_info.h"
#include "telemetry/retrying_http_client.h"

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

// The context tags every envelope carries.
struct TelemetryContext {
    QString appVersion;
    QString sessionId;
    QString userId;
    std::optional<TelemetryDeviceInfo> device;

    nlohmann::ordered_json tags() const;
};

struct TelemetryItem {
    QString name;
    EventProperties properties;
    QDateTime time;
};

// One envelope of the track format.
nlohmann::ordered_json telemetryEnvelope(const TelemetryItem &item, const QString &instrumentationKey,
                                         const TelemetryContext &context);

class TransmissionProcessor
{
public:
    TransmissionProcessor(QString instrumentationKey, QUrl endpoint, ConnectivityAwareHttpClient &http,
                          TelemetryContext context);
    void process(const std::vector<TelemetryItem> &items);

private:
    const QString m_key;
    const QUrl m_endpoint;
    ConnectivityAwareHttpClient &m_http;
    const TelemetryContext m_context;
};

class BufferedProcessor
{
public:
    static constexpr int kCapacity = 50;
    static constexpr std::chrono::milliseconds kFlushDelay{30000};

    BufferedProcessor(TransmissionProcessor &next, TelemetryTimer &timer);
    ~BufferedProcessor();
    void process(TelemetryItem item);
    void flush();

private:
    TransmissionProcessor &m_next;
    TelemetryTimer &m_timer;
    std::vector<TelemetryItem> m_items;
    int m_flushTimer = 0;
};

// What the event tracker hands its events to.
class ApplicationInsightsClient : public TelemetryClient
{
public:
    explicit ApplicationInsightsClient(BufferedProcessor &processor) : m_processor(processor) {}
    void trackEvent(const QString &name, const EventProperties &properties,
                    const QDateTime &time) override;

private:
    BufferedProcessor &m_processor;
};

} // namespace quorvel
