#pragma once
// Turns one statistics reading into handler calls and one OutboundVideoSample
// of the outgoing video, with its per-second differences and averages to the
// previous reading.

#include "media/stats/outbound_video_sample.h"
#include "media/stats/stats_aggregator.h"
#include "media/stats/stats_report.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

class StatsDispatcher
{
public:
    StatsDispatcher(std::vector<std::shared_ptr<StatsHandler>> handlers,
                    std::function<void(std::optional<qint64>, std::optional<qint64>)> onFrameSizeChanged);

    void addHandler(std::shared_ptr<StatsHandler> handler);
    // Throws StatsTypeError when a value the sample reads has the wrong kind;
    // the reading's sample is then lost and the previous sample stays.
    void onStatsReports(const StatsReports &reports);

    const std::optional<OutboundVideoSample> &previousSample() const { return m_previous; }

private:
    void buildSample(const StatsReports &mediaSources, const StatsReports &outbound,
                     const StatsReports &transports, const StatsReports &pairs);

    std::vector<std::shared_ptr<StatsHandler>> m_handlers;
    std::function<void(std::optional<qint64>, std::optional<qint64>)> m_onFrameSizeChanged;
    std::optional<OutboundVideoSample> m_previous;
    std::optional<qint64> m_lastFrameWidth;
    std::optional<qint64> m_lastFrameHeight;
};

// The sample's raw fields from one video "outbound-rtp" report.
OutboundVideoSample sampleFromOutboundReport(const StatsReport &report);
// Fills the differences and averages of `sample` against `previous`.
void addDifferences(OutboundVideoSample &sample, const OutboundVideoSample &previous);

} // namespace quorvel
