#pragma once
// The statistics of one sender session: from the offer on it reads the peer
// connection's statistics every second, writes them to the statistics log,
// turns them into an OutboundVideoSample for the session's history, the
// listener (the overlay) and the aggregator, sends the analytics "stats"
// summary every ten minutes, and reports the history as the video
// statistics event at the hang-up.

#include "media/stats/outbound_video_sample.h"
#include "media/stats/stats_aggregator.h"
#include "media/stats/stats_dispatcher.h"
#include "media/stats/stats_source.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class EventTracker;
class RtcLogWriter;

struct SessionStatisticsOptions {
    // Monotonic milliseconds; by default a clock started with the object.
    std::function<qint64()> clock;
    int tickIntervalMs = 1000;
    qint64 statsEventIntervalMs = 600'000;
    // Where the readings and summaries are written, and where the analytics
    // summary and the hang-up's event go; none: nowhere.
    RtcLogWriter *logWriter = nullptr;
    EventTracker *tracker = nullptr;
};

class SessionStatistics : public QObject
{
    Q_OBJECT
public:
    explicit SessionStatistics(SessionStatisticsOptions options = {}, QObject *parent = nullptr);
    ~SessionStatistics() override;

    // The peer connection's statistics; none while there is no peer connection.
    void setSource(std::shared_ptr<StatsSource> source);
    // The overlay's listener, called with every sample.
    void setSampleListener(std::function<void(const OutboundVideoSample &)> listener);
    // Called when a sample's frame size differs from the encoded size the
    // bitrate was set for (the session then reapplies its bitrate rule).
    void setEncodedSizeListener(std::function<void(int width, int height)> listener);
    void setEncodedSize(int width, int height);
    int encodedWidth() const { return m_encodedWidth; }
    int encodedHeight() const { return m_encodedHeight; }

    // A new dispatcher and aggregator, and the one-second timer.
    void startStats();
    void stopStatsTimer();
    bool timerActive() const { return m_timer.isActive(); }
    // The timer's body; a tick does not wait for an earlier one.
    void onStatsTick();
    void onSample(const OutboundVideoSample &sample);
    // The "video_outbound_stats" event from a copy of the history; once per session.
    void reportHangUp();

    const SampleHistory &sampleHistory() const { return m_history; }
    std::shared_ptr<StatsAggregator> statsAggregator() const { return m_aggregator; }
    // {"stats": [...]} of the last reading's video streams, or null before one.
    const nlohmann::ordered_json &statsSnapshot() const { return m_snapshot; }
    bool statsEventPending() const { return m_statsEventPending; }

Q_SIGNALS:
    void sampleAdded();

private:
    void onReports(std::optional<StatsReports> reports);
    void maybeSendStatsEvent();

    SessionStatisticsOptions m_options;
    QTimer m_timer;
    std::shared_ptr<StatsSource> m_source;
    std::unique_ptr<StatsDispatcher> m_dispatcher;
    std::shared_ptr<StatsAggregator> m_aggregator;
    SampleHistory m_history;
    nlohmann::ordered_json m_snapshot;
    qint64 m_lastStatsEventTime = 0;
    bool m_statsEventPending = false;
    bool m_hangUpReported = false;
    int m_encodedWidth = 1920;
    int m_encodedHeight = 1080;
    std::function<void(const OutboundVideoSample &)> m_sampleListener;
    std::function<void(int, int)> m_encodedSizeListener;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// One entry of the analytics snapshot: the 16 keys "id", "type", "timestamp",
// "kind", "ssrc", "rid", "mid", "bytesSent", "packetsSent",
// "retransmittedPacketsSent", "framesEncoded", "framesPerSecond",
// "keyFramesEncoded", "qpSum", "totalEncodeTime", "qualityLimitationReason".
nlohmann::ordered_json statsSnapshotEntry(const StatsReport &report);

} // namespace quorvel
