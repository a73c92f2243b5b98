#include "media/stats/session_statistics.h"

#include "base/event_tracking.h"
#include "base/logging.h"
#include "base/stack_trace.h"
#include "media/stats/rtc_log_writer.h"
#include "media/stats/video_outbound_stats_event.h"

#include <QElapsedTimer>

namespace quorvel {

namespace {

auto summaryOf(const OutboundVideoSample &sample)
{
    return nlohmann::ordered_json{{"sample", sample.toJson()}};
}

} // namespace

nlohmann::ordered_json statsSnapshotEntry(const StatsReport &report)
{
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["id"] = report.id.toStdString();
    entry["type"] = report.type.toStdString();
    entry["timestamp"] = report.timestamp;
    for (const char *key : {"kind", "ssrc", "rid", "mid", "bytesSent", "packetsSent", "retransmittedPacketsSent",
                            "framesEncoded", "framesPerSecond", "keyFramesEncoded", "qpSum", "totalEncodeTime",
                            "qualityLimitationReason"}) {
        const auto it = report.values.find(key);
        entry[key] = it == report.values.end() ? nlohmann::ordered_json() : *it;
    }
    return entry;
}

SessionStatistics::SessionStatistics(SessionStatisticsOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    if (!m_options.clock) {
        auto elapsed = std::make_shared<QElapsedTimer>();
        elapsed->start();
        m_options.clock = [elapsed] { return elapsed->elapsed(); };
    }
    m_lastStatsEventTime = m_options.clock();
    m_timer.setInterval(m_options.tickIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SessionStatistics::onStatsTick);
}

SessionStatistics::~SessionStatistics() = default;

void SessionStatistics::setSource(std::shared_ptr<StatsSource> source)
{
    m_source = std::move(source);
}

void SessionStatistics::setSampleListener(std::function<void(const OutboundVideoSample &)> listener)
{
    m_sampleListener = std::move(listener);
}

void SessionStatistics::setEncodedSizeListener(std::function<void(int, int)> listener)
{
    m_encodedSizeListener = std::move(listener);
}

void SessionStatistics::setEncodedSize(int width, int height)
{
    m_encodedWidth = width;
    m_encodedHeight = height;
}

void SessionStatistics::startStats()
{
    m_timer.stop();
    auto sampleHandler = std::make_shared<SampleCallbackHandler>(
        [this](const OutboundVideoSample &sample) { onSample(sample); });
    m_dispatcher = std::make_unique<StatsDispatcher>(
        std::vector<std::shared_ptr<StatsHandler>>{sampleHandler},
        [](std::optional<qint64> width, std::optional<qint64> height) {
            const auto text = [](const std::optional<qint64> &v) {
                return v ? QString::number(*v) : QStringLiteral("null");
            };
            appLogger().info(QStringLiteral("Outbound video size has changed to ") + text(width) + u'x' +
                             text(height));
        });
    m_aggregator = std::make_shared<StatsAggregator>();
    m_dispatcher->addHandler(m_aggregator);
    m_timer.start();
}

void SessionStatistics::stopStatsTimer()
{
    m_timer.stop();
}

void SessionStatistics::onStatsTick()
{
    if (!m_source)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_source->requestStats([this, alive](std::optional<StatsReports> reports) {
        if (alive.lock())
            onReports(std::move(reports));
    });
}

void SessionStatistics::onReports(std::optional<StatsReports> reports)
{
    if (!reports)
        return;
    try {
        if (m_options.logWriter)
            m_options.logWriter->writeStats(*reports);
    } catch (const std::exception &error) {
        appLogger().warning(QStringLiteral("writeStats"), QString::fromUtf8(error.what()));
        return;
    }
    if (m_dispatcher) {
        try {
            m_dispatcher->onStatsReports(*reports);
        } catch (const std::exception &error) {
            appLogger().warning(QStringLiteral("onStatsReports"), QString::fromUtf8(error.what()),
                                currentStackTrace());
        }
    }

    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const StatsReport &report : *reports) {
        if (report.type == QLatin1String("outbound-rtp") && statsKind(report) == QLatin1String("video"))
            entries.push_back(statsSnapshotEntry(report));
    }
    m_snapshot = nlohmann::ordered_json{{"stats", std::move(entries)}};
    maybeSendStatsEvent();
}

void SessionStatistics::maybeSendStatsEvent()
{
    const qint64 now = m_options.clock();
    if (now - m_lastStatsEventTime < m_options.statsEventIntervalMs || m_statsEventPending || m_snapshot.is_null())
        return;
    m_statsEventPending = true;
    m_lastStatsEventTime = now;
    // The analytics service only; its client never blocks nor fails towards us.
    if (m_options.tracker)
        m_options.tracker->analytics().track(QStringLiteral("stats"), EventCategory::system,
                                             {{QStringLiteral("stats"), QString::fromStdString(m_snapshot["stats"].dump())}},
                                             {});
    m_statsEventPending = false;
}

void SessionStatistics::onSample(const OutboundVideoSample &sample)
{
    m_history.add(sample);
    if (m_options.logWriter)
        m_options.logWriter->logEvent(QStringLiteral("stats-summary"), summaryOf(sample));
    if (m_sampleListener)
        m_sampleListener(sample);
    Q_EMIT sampleAdded();
    if (sample.frameWidth && sample.frameHeight &&
        (*sample.frameWidth != m_encodedWidth || *sample.frameHeight != m_encodedHeight)) {
        m_encodedWidth = int(*sample.frameWidth);
        m_encodedHeight = int(*sample.frameHeight);
        if (m_encodedSizeListener)
            m_encodedSizeListener(m_encodedWidth, m_encodedHeight);
    }
}

void SessionStatistics::reportHangUp()
{
    if (m_hangUpReported)
        return;
    m_hangUpReported = true;
    if (m_options.tracker)
        reportVideoOutboundStats(m_history.samples(), *m_options.tracker);
}

} // namespace quorvel
