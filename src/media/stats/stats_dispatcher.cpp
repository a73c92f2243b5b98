/*
 * Fans one reading out to the handlers and derives a single video sample from it. onStatsReports
 * sorts the reports by type, delivers codecs, pairs and candidates, and hands the video reports to
 * buildSample. That fills a sample from the first outbound report, compares it with the sample
 * kept from the reading before, follows report ids to the bitrate estimate and the source frame
 * rate, and delivers the result. The previous sample and the last frame size carry over between
 * calls, so readings have to be passed in the order they were taken.
 */
#include "media/stats/stats_dispatcher.h"

#include <map>

namespace quorvel {

namespace {

// The result is not divided by the elapsed time, so it is a per-second figure only when readings
// are one second apart. For example, bytesSent going from 1000 to 4000 gives 3000.
std::optional<qint64> difference(const std::optional<qint64> &now, const std::optional<qint64> &before)
{
    if (!now || !before)
        return std::nullopt;
    return *now - *before;
}

// (value − previous) ÷ (counter − previous counter) × scale; absent when a
// value is missing or the counter did not move.
template <typename V>
std::optional<double> average(const std::optional<V> &value, const std::optional<V> &previousValue,
                              const std::optional<qint64> &counter,
                              const std::optional<qint64> &previousCounter, double scale)
{
    // An unmoved counter would mean dividing by zero, so the average is left absent rather than
    // reported as 0.
    if (!value || !previousValue || !counter || !previousCounter || *counter == *previousCounter)
        return std::nullopt;
    // With totalEncodeTime going from 2.0 to 2.3 and framesEncoded from 100 to 130, this is 0.3 /
    // 30 * 1000 = 10 ms per frame.
    return double(*value - *previousValue) / double(*counter - *previousCounter) * scale;
}

// The pointer refers into `reports` and is valid only while that vector is unchanged. If an id
// occurs twice, the first report wins.
const StatsReport *findById(const StatsReports &reports, const QString &id)
{
    for (const StatsReport &report : reports) {
        if (report.id == id)
            return &report;
    }
    return nullptr;
}

} // namespace

// Missing or null values stay absent, while a value of the wrong kind throws StatsTypeError out of
// this function. No handler has seen the sample at that point, so a partly filled one is never
// delivered.
OutboundVideoSample sampleFromOutboundReport(const StatsReport &r)
{
    OutboundVideoSample s;
    s.transportId = statsText(r, "transportId");
    s.mediaSourceId = statsText(r, "mediaSourceId");
    s.encoderImplementation = statsText(r, "encoderImplementation");
    s.frameWidth = statsInt(r, "frameWidth");
    s.frameHeight = statsInt(r, "frameHeight");
    s.framesPerSecond = statsDouble(r, "framesPerSecond");
    s.contentType = statsText(r, "contentType");
    s.qualityLimitationReason = statsText(r, "qualityLimitationReason");
    s.pliCount = statsInt(r, "pliCount");
    s.targetBitrate = statsDouble(r, "targetBitrate");
    s.bytesSent = statsInt(r, "bytesSent");
    s.packetsSent = statsInt(r, "packetsSent");
    s.framesEncoded = statsInt(r, "framesEncoded");
    s.framesSent = statsInt(r, "framesSent");
    s.headerBytesSent = statsInt(r, "headerBytesSent");
    s.hugeFramesSent = statsInt(r, "hugeFramesSent");
    s.keyFramesEncoded = statsInt(r, "keyFramesEncoded");
    s.retransmittedBytesSent = statsInt(r, "retransmittedBytesSent");
    s.retransmittedPacketsSent = statsInt(r, "retransmittedPacketsSent");
    s.totalEncodeTime = statsDouble(r, "totalEncodeTime");
    s.totalEncodedBytesTarget = statsInt(r, "totalEncodedBytesTarget");
    s.totalPacketSendDelay = statsDouble(r, "totalPacketSendDelay");
    s.qpSum = statsInt(r, "qpSum");
    // Checked for their kind, not kept.
    statsBool(r, "powerEfficientEncoder");
    statsBool(r, "active");
    statsInt(r, "firCount");
    statsInt(r, "nackCount");
    return s;
}

// Both samples need their raw totals filled first. The time totals are scaled by 1000 to turn
// seconds into milliseconds; qpSum is a plain sum, so its scale is 1.
void addDifferences(OutboundVideoSample &s, const OutboundVideoSample &p)
{
    s.bytesSentPerSecond = difference(s.bytesSent, p.bytesSent);
    s.framesSentPerSecond = difference(s.framesSent, p.framesSent);
    s.framesEncodedPerSecond = difference(s.framesEncoded, p.framesEncoded);
    s.hugeFramesSentPerSecond = difference(s.hugeFramesSent, p.hugeFramesSent);
    s.keyFramesEncodedPerSecond = difference(s.keyFramesEncoded, p.keyFramesEncoded);
    s.encodeTimeAvgMs = average(s.totalEncodeTime, p.totalEncodeTime, s.framesEncoded, p.framesEncoded, 1000.0);
    s.packetSendDelayAvgMs =
        average(s.totalPacketSendDelay, p.totalPacketSendDelay, s.packetsSent, p.packetsSent, 1000.0);
    s.qpSumAvg = average(s.qpSum, p.qpSum, s.framesEncoded, p.framesEncoded, 1.0);
}

StatsDispatcher::StatsDispatcher(
    std::vector<std::shared_ptr<StatsHandler>> handlers,
    std::function<void(std::optional<qint64>, std::optional<qint64>)> onFrameSizeChanged)
    : m_handlers(std::move(handlers)), m_onFrameSizeChanged(std::move(onFrameSizeChanged))
{
}

// A handler added from inside a callback misses the rest of the running loops, which work on a
// copy of the list.
void StatsDispatcher::addHandler(std::shared_ptr<StatsHandler> handler)
{
    m_handlers.push_back(std::move(handler));
}

void StatsDispatcher::onStatsReports(const StatsReports &reports)
{
    // Grouped by type, each group in the readings' order.
    std::map<QString, StatsReports> byType;
    for (const StatsReport &report : reports)
        byType[report.type].push_back(report);
    // operator[] creates an empty group for a type the reading lacks, so the returned reference is
    // always valid. std::map keeps references stable on insertion, which lets several groups be in
    // use at once in the buildSample call.
    const auto group = [&](const char *type) -> const StatsReports & { return byType[QLatin1String(type)]; };

    // A copy, so that a handler that changes the list cannot disturb this fan-out.
    const auto handlers = m_handlers;
    for (const StatsReport &codec : group("codec")) {
        for (const auto &handler : handlers)
            handler->onCodec(codec);
    }
    for (const StatsReport &pair : group("candidate-pair")) {
        for (const auto &handler : handlers)
            handler->onCandidatePair(pair);
    }
    if (const auto &local = group("local-candidate"); !local.empty()) {
        for (const auto &handler : handlers)
            handler->onLocalCandidates(local);
    }
    if (const auto &remote = group("remote-candidate"); !remote.empty()) {
        for (const auto &handler : handlers)
            handler->onRemoteCandidates(remote);
    }

    StatsReports videoSources;
    for (const StatsReport &report : group("media-source")) {
        // statsKind does not throw, so a report with a missing or odd kind is merely left out here
        // instead of ending the whole reading.
        if (statsKind(report) == QLatin1String("video"))
            videoSources.push_back(report);
    }
    StatsReports videoOutbound;
    for (const StatsReport &report : group("outbound-rtp")) {
        if (statsKind(report) == QLatin1String("video"))
            videoOutbound.push_back(report);
    }
    buildSample(videoSources, videoOutbound, group("transport"), group("candidate-pair"));
}

void StatsDispatcher::buildSample(const StatsReports &mediaSources, const StatsReports &outbound,
                                  const StatsReports &transports, const StatsReports &pairs)
{
    // Without outgoing video the history is dropped, so a stream that starts later is not compared
    // with the totals of the old one. Clearing the frame size also makes the first sized sample
    // afterwards call the size callback again, even if the size is the same as before.
    if (outbound.empty()) {
        m_previous.reset();
        m_lastFrameWidth.reset();
        m_lastFrameHeight.reset();
        return;
    }
    // Only the first video report counts; further outbound video streams do not reach the sample.
    OutboundVideoSample sample = sampleFromOutboundReport(outbound.front());
    if (m_previous)
        addDifferences(sample, *m_previous);

    // The bitrate estimate sits three steps away: the sample names its transport, the transport
    // names its selected pair, and the pair holds the figure. If any link is missing the field is
    // simply not set.
    if (sample.transportId) {
        const StatsReport *transport = findById(transports, *sample.transportId);
        const auto pairId = transport ? statsText(*transport, "selectedCandidatePairId") : std::nullopt;
        if (pairId && !pairId->isEmpty()) {
            if (const StatsReport *pair = findById(pairs, *pairId))
                sample.availableOutgoingBitrate = statsDouble(*pair, "availableOutgoingBitrate");
        }
    }
    if (sample.mediaSourceId) {
        if (const StatsReport *source = findById(mediaSources, *sample.mediaSourceId))
            sample.mediaSourceFramesPerSecond = statsDouble(*source, "framesPerSecond");
    }

    // The list is copied anew, so a handler added during this reading's codec or candidate
    // callbacks already receives this sample.
    const auto handlers = m_handlers;
    for (const auto &handler : handlers)
        handler->onSample(sample);

    // An absent size counts as a value of its own.
    if (sample.frameWidth != m_lastFrameWidth || sample.frameHeight != m_lastFrameHeight) {
        // The new size is stored before the callback runs, so the callback is not repeated for the
        // same size even if it throws.
        m_lastFrameWidth = sample.frameWidth;
        m_lastFrameHeight = sample.frameHeight;
        if (m_onFrameSizeChanged)
            m_onFrameSizeChanged(sample.frameWidth, sample.frameHeight);
    }
    // Stored last, because the differences above need the older sample. During onSample,
    // previousSample() therefore still returns the reading before this one.
    m_previous = std::move(sample);
}

} // namespace quorvel
