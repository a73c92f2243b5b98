/*
 * Asks the WebRTC element for its statistics asynchronously and delivers the normalised reports
 * through the Qt event loop. requestStats packs the callback into a heap-allocated Request that
 * travels through the GstPromise; onStatsAnswer converts the reply, frees the Request and queues
 * the callback. The shared Private outlives the source for as long as an answer is pending.
 */
#include "media/stats/stats_source.h"

#include "media/stats/webrtc_stats_normaliser.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gst/gst.h>

#include <atomic>

namespace quorvel {

// Answers may use `probe` and `alive` after the source is gone, but not `webrtc`, whose reference
// the destructor gives up.
struct WebrtcStatsSource::Private {
    GstElement *webrtc = nullptr;
    std::shared_ptr<EncoderProbe> probe;
    std::atomic<bool> alive{true};
};

namespace {

struct Request {
    std::shared_ptr<WebrtcStatsSource::Private> source;
    StatsSource::Callback callback;
};

void onStatsAnswer(GstPromise *promise, gpointer data)
{
    auto *request = static_cast<Request *>(data);
    std::optional<StatsReports> reports;
    // The promise has already been settled when its change function runs, so this wait does not
    // block; it just fetches the outcome.
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
        if (const GstStructure *answer = gst_promise_get_reply(promise)) {
            std::optional<EncoderMeasurements> measured;
            if (request->source->probe)
                measured = request->source->probe->snapshot();
            reports = normaliseWebrtcStats(answer, measured);
        }
    }
    // The reply belongs to the promise, so it has to be converted before this release.
    gst_promise_unref(promise);
    auto source = request->source;
    auto callback = std::move(request->callback);
    delete request;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [source, callback = std::move(callback), reports = std::move(reports)]() mutable {
                // Checked when the queued call runs, not when it is queued, so a source destroyed
                // in between stays silent. This relies on the source being destroyed on the main
                // thread.
                if (source->alive)
                    callback(std::move(reports));
            },
            Qt::QueuedConnection);
    }
}

} // namespace

WebrtcStatsSource::WebrtcStatsSource(GstElement *webrtc, std::shared_ptr<EncoderProbe> probe)
    : d(std::make_shared<Private>())
{
    d->webrtc = webrtc ? GST_ELEMENT(gst_object_ref(webrtc)) : nullptr;
    d->probe = std::move(probe);
}

WebrtcStatsSource::~WebrtcStatsSource()
{
    d->alive = false;
    if (d->webrtc)
        gst_object_unref(d->webrtc);
}

void WebrtcStatsSource::requestStats(Callback callback)
{
    if (!d->webrtc) {
        // With no element to ask, the callback runs before requestStats returns.
        callback(std::nullopt);
        return;
    }
    auto *request = new Request{d, std::move(callback)};
    GstPromise *promise = gst_promise_new_with_change_func(onStatsAnswer, request, nullptr);
    // The null pad asks for the whole element's statistics rather than those of one pad.
    g_signal_emit_by_name(d->webrtc, "get-stats", nullptr, promise);
}

} // namespace quorvel
