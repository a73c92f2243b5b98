#pragma once
// One second of the outgoing video as the statistics see it. Every field may
// be absent.

#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace quorvel {

struct OutboundVideoSample {
    // From the video "outbound-rtp" report.
    std::optional<QString> transportId;
    std::optional<QString> mediaSourceId;
    std::optional<QString> encoderImplementation;
    std::optional<qint64> frameWidth;
    std::optional<qint64> frameHeight;
    std::optional<double> framesPerSecond;
    std::optional<QString> contentType;
    std::optional<QString> qualityLimitationReason;
    std::optional<qint64> pliCount;
    std::optional<double> targetBitrate;
    std::optional<qint64> bytesSent;
    std::optional<qint64> packetsSent;
    std::optional<qint64> framesEncoded;
    std::optional<qint64> framesSent;
    std::optional<qint64> headerBytesSent;
    std::optional<qint64> hugeFramesSent;
    std::optional<qint64> keyFramesEncoded;
    std::optional<qint64> retransmittedBytesSent;
    std::optional<qint64> retransmittedPacketsSent;
    std::optional<double> totalEncodeTime; // seconds
    std::optional<qint64> totalEncodedBytesTarget;
    std::optional<double> totalPacketSendDelay; // seconds
    std::optional<qint64> qpSum;

    // Counters' change over one tick (one second).
    std::optional<qint64> bytesSentPerSecond;
    std::optional<qint64> framesSentPerSecond;
    std::optional<qint64> framesEncodedPerSecond;
    std::optional<qint64> hugeFramesSentPerSecond;
    std::optional<qint64> keyFramesEncodedPerSecond;

    // Averages over the tick.
    std::optional<double> encodeTimeAvgMs;
    std::optional<double> packetSendDelayAvgMs;
    std::optional<double> qpSumAvg;

    std::optional<double> availableOutgoingBitrate;
    std::optional<double> mediaSourceFramesPerSecond;

    // Calls f(name, field) for every field, in order.
    template <typename F>
    void forEachField(F &&f) const
    {
        f("transportId", transportId);
        f("mediaSourceId", mediaSourceId);
        f("encoderImplementation", encoderImplementation);
        f("frameWidth", frameWidth);
        f("frameHeight", frameHeight);
        f("framesPerSecond", framesPerSecond);
        f("contentType", contentType);
        f("qualityLimitationReason", qualityLimitationReason);
        f("pliCount", pliCount);
        f("targetBitrate", targetBitrate);
        f("bytesSent", bytesSent);
        f("packetsSent", packetsSent);
        f("framesEncoded", framesEncoded);
        f("framesSent", framesSent);
        f("headerBytesSent", headerBytesSent);
        f("hugeFramesSent", hugeFramesSent);
        f("keyFramesEncoded", keyFramesEncoded);
        f("retransmittedBytesSent", retransmittedBytesSent);
        f("retransmittedPacketsSent", retransmittedPacketsSent);
        f("totalEncodeTime", totalEncodeTime);
        f("totalEncodedBytesTarget", totalEncodedBytesTarget);
        f("totalPacketSendDelay", totalPacketSendDelay);
        f("qpSum", qpSum);
        f("bytesSentPerSecond", bytesSentPerSecond);
        f("framesSentPerSecond", framesSentPerSecond);
        f("framesEncodedPerSecond", framesEncodedPerSecond);
        f("hugeFramesSentPerSecond", hugeFramesSentPerSecond);
        f("keyFramesEncodedPerSecond", keyFramesEncodedPerSecond);
        f("encodeTimeAvgMs", encodeTimeAvgMs);
        f("packetSendDelayAvgMs", packetSendDelayAvgMs);
        f("qpSumAvg", qpSumAvg);
        f("availableOutgoingBitrate", availableOutgoingBitrate);
        f("mediaSourceFramesPerSecond", mediaSourceFramesPerSecond);
    }

    // Every present field by its name; absent fields are left out.
    QVariantMap toVariantMap() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const OutboundVideoSample &) const = default;
};

// The last samples of a session, oldest first.
class SampleHistory
{
public:
    static constexpr std::size_t capacity = 20;

    void add(const OutboundVideoSample &sample);
    std::vector<OutboundVideoSample> samples() const { return {m_samples.begin(), m_samples.end()}; }
    std::size_t size() const { return m_samples.size(); }
    bool empty() const { return m_samples.empty(); }
    const OutboundVideoSample &last() const { return m_samples.back(); }

private:
    std::deque<OutboundVideoSample> m_samples;
};

} // namespace quorvel
