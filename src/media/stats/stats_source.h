#pragma once
// Where a session's statistics readings come from. The webrtcbin source asks
// the engine for "get-stats", normalises the answer on the engine's thread
// together with the encoder probe's figures, and hands the reports back on
// the Qt main thread.

#include "media/stats/encoder_probe.h"
#include "media/stats/stats_report.h"

#include <functional>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;

namespace quorvel {

class StatsSource
{
public:
    // nullopt when the engine gave no answer.
    using Callback = std::function<void(std::optional<StatsReports>)>;
    virtual ~StatsSource() = default;
    // The callback runs later on the main thread, or never when the source
    // is destroyed first.
    virtual void requestStats(Callback callback) = 0;
};

class WebrtcStatsSource : public StatsSource
{
public:
    WebrtcStatsSource(GstElement *webrtc, std::shared_ptr<EncoderProbe> probe);
    ~WebrtcStatsSource() override;

    void requestStats(Callback callback) override;

    struct Private; // shared with the engine's answers still under way

private:
    std::shared_ptr<Private> d;
};

} // namespace quorvel
