/*
 * Turns events into JSON envelopes and sends them in batches. trackEvent() passes an item to the
 * buffer, which hands its content on when it is full or its timer fires; the transmission step
 * then builds the envelopes and makes one request. The stages hold references to each other, so
 * each must outlive the one before it. No lock guards the buffer, so calls must not overlap.
 */
#include "telemetry/app_insights.h"

#include "base/logging.h"
#include "base/masking.h"
#include "telemetry/json_text.h"

namespace quorvel {

nlohmann::ordered_json TelemetryContext::tags() const
{
    nlohmann::ordered_json tags = {{"ai.internal.sdkVersion", "1"}};
    tags["ai.application.ver"] = utf8(appVersion);
    tags["ai.session.id"] = utf8(sessionId);
    tags["ai.user.id"] = utf8(userId);
    // Without a device its four tags are left out, not sent empty.
    if (device) {
        tags["ai.device.locale"] = utf8(device->locale);
        tags["ai.device.type"] = utf8(device->osName);
        tags["ai.device.osVersion"] = utf8(device->osVersion);
        tags["ai.device.model"] = utf8(device->model);
    }
    return tags;
}

nlohmann::ordered_json telemetryEnvelope(const TelemetryItem &item, const QString &instrumentationKey,
                                         const TelemetryContext &context)
{
    nlohmann::ordered_json properties = nlohmann::ordered_json::object();
    // Values become text whatever their type: true is sent as "true", 3 as "3".
    for (const auto &[key, value] : item.properties.entries())
        properties[utf8(key)] = utf8(maskChannelSecrets(value.toString()));
    return {
        {"name", "AppEvents"},
        {"time", utf8(item.time.toUTC().toString(Qt::ISODateWithMs))},
        {"iKey", utf8(instrumentationKey)},
        {"tags", context.tags()},
        {"data",
         {{"baseType", "EventData"},
          {"baseData", {{"ver", 2}, {"name", utf8(item.name)}, {"properties", properties}}}}},
    };
}

TransmissionProcessor::TransmissionProcessor(QString instrumentationKey, QUrl endpoint,
                                             ConnectivityAwareHttpClient &http, TelemetryContext context)
    : m_key(std::move(instrumentationKey)), m_endpoint(std::move(endpoint)), m_http(http),
      m_context(std::move(context))
{
}

void TransmissionProcessor::process(const std::vector<TelemetryItem> &items)
{
    // flush() may come with an empty buffer; no empty array is posted.
    if (items.empty())
        return;
    nlohmann::ordered_json batch = nlohmann::ordered_json::array();
    for (const TelemetryItem &item : items)
        batch.push_back(telemetryEnvelope(item, m_key, m_context));
    static const Logger logger(QStringLiteral("TransmissionProcessor"));
    logger.fine(QStringLiteral("Transmitting %1 telemetry items").arg(items.size()));
    TelemetryRequest request;
    request.url = m_endpoint;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = jsonBytes(batch);
    m_http.send(std::move(request));
}

BufferedProcessor::BufferedProcessor(TransmissionProcessor &next, TelemetryTimer &timer)
    : m_next(next), m_timer(timer)
{
}

// The timer's callback holds this object, so it must not outlive it. Items still buffered are not
// sent here.
BufferedProcessor::~BufferedProcessor()
{
    if (m_flushTimer)
        m_timer.cancel(m_flushTimer);
}

void BufferedProcessor::process(TelemetryItem item)
{
    m_items.push_back(std::move(item));
    if (static_cast<int>(m_items.size()) >= kCapacity) {
        flush();
        return;
    }
    // Started by the first item and not restarted by later ones: items at 0 s and 29 s both leave
    // at 30 s.
    if (!m_flushTimer) {
        m_flushTimer = m_timer.start(kFlushDelay, [this] {
            // The timer has fired, so flush() must not cancel its id.
            m_flushTimer = 0;
            flush();
        });
    }
}

void BufferedProcessor::flush()
{
    if (m_flushTimer)
        m_timer.cancel(m_flushTimer);
    m_flushTimer = 0;
    std::vector<TelemetryItem> items;
    // Emptied before the hand-over, so an item that arrives meanwhile joins the next batch.
    items.swap(m_items);
    m_next.process(items);
}

void ApplicationInsightsClient::trackEvent(const QString &name, const EventProperties &properties,
                                           const QDateTime &time)
{
    m_processor.process({name, properties, time});
}

} // namespace quorvel
