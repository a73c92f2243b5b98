#pragma once
// Turns webrtcbin's "get-stats" answer into StatsReports of the usual form
// and mends what the engine gets wrong or leaves out:
// - keys are hyphenated ("bytes-sent"): they become camel case ("bytesSent");
// - with sound and video bundled, every "outbound-rtp" says kind "audio" and
//   names the sound codec: the kind and codec come from the "codec" entry with
//   the same SSRC;
// - "local-candidate" and "remote-candidate" are swapped: the type comes from
//   the id ("ice-candidate-local_…", "ice-candidate-remote_…");
// - frame counts, size, rate, encode time and target bitrate are missing:
//   they come from our own EncoderMeasurements, added to the first video
//   "outbound-rtp" together with a "media-source" report of the video.

#include "media/stats/encoder_probe.h"
#include "media/stats/stats_report.h"

#include <optional>

typedef struct _GstStructure GstStructure;

namespace quorvel {

inline constexpr const char *videoMediaSourceId = "media-source-video";

StatsReports normaliseWebrtcStats(const GstStructure *answer,
                                  const std::optional<EncoderMeasurements> &measured = std::nullopt);

// "bytes-sent" → "bytesSent".
QString camelCaseStatsKey(const char *key);

} // namespace quorvel
