#pragma once
// The diagnostic event "video_outbound_stats" that a session reports at its
// hang-up: comma-separated series of every second sample of its history
// (1st, 3rd, 5th…), plus the encoder of the last sample used.

#include "base/event_tracking.h"
#include "media/stats/outbound_video_sample.h"

#include <vector>

namespace quorvel {

EventProperties videoOutboundStatsProperties(const std::vector<OutboundVideoSample> &history);
void reportVideoOutboundStats(const std::vector<OutboundVideoSample> &history, EventTracker &tracker);

// The shortest text that reads back as the same double, always with a
// decimal point ("30.0", "0.1", "5000000.0").
QString statsNumberText(double value);

} // namespace quorvel
