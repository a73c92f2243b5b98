#include "media/stats/stats_aggregator.h"

namespace quorvel {

namespace {

void putJson(nlohmann::ordered_json &json, const char *key, const std::optional<QString> &value)
{
    json[key] = value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json();
}

void addCandidates(BoundedStatsTable<CandidateStats> &table, const StatsReports &reports)
{
    for (const StatsReport &report : reports) {
        if (!table.contains(report.id))
            table.put(report.id, CandidateStats::fromReport(report));
    }
}

nlohmann::ordered_json candidateList(const BoundedStatsTable<CandidateStats> &table)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto &entry : table.entries())
        list.push_back(entry.second.toJson());
    return list;
}

} // namespace

CandidateStats CandidateStats::fromReport(const StatsReport &report)
{
    statsText(report, "ip");
    statsInt(report, "priority");
    return {statsText(report, "candidateType"), statsText(report, "protocol"),
            statsText(report, "address"), statsInt(report, "port")};
}

nlohmann::ordered_json CandidateStats::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    putJson(json, "address", address);
    json["port"] = port ? nlohmann::ordered_json(*port) : nlohmann::ordered_json();
    putJson(json, "protocol", protocol);
    putJson(json, "candidateType", candidateType);
    return json;
}

CandidatePairStats CandidatePairStats::fromReport(const StatsReport &report)
{
    return {statsText(report, "transportId"),          statsText(report, "localCandidateId"),
            statsText(report, "remoteCandidateId"),    statsDouble(report, "totalRoundTripTime"),
            statsDouble(report, "currentRoundTripTime"), statsText(report, "state"),
            statsDouble(report, "availableOutgoingBitrate")};
}

CodecStats CodecStats::fromReport(const StatsReport &report)
{
    return {statsText(report, "sdpFmtpLine"), statsInt(report, "payloadType"),
            statsText(report, "transportId"), statsText(report, "mimeType"),
            statsInt(report, "clockRate")};
}

void StatsAggregator::onSample(const OutboundVideoSample &sample)
{
    if (m_samples.size() >= sampleCapacity)
        m_samples.pop_front();
    m_samples.push_back(sample);
}

void StatsAggregator::onCodec(const StatsReport &report)
{
    m_codecs.put(report.id, CodecStats::fromReport(report));
}

void StatsAggregator::onCandidatePair(const StatsReport &report)
{
    m_pairs.put(report.id, CandidatePairStats::fromReport(report));
}

void StatsAggregator::onLocalCandidates(const StatsReports &reports)
{
    addCandidates(m_local, reports);
}

void StatsAggregator::onRemoteCandidates(const StatsReports &reports)
{
    addCandidates(m_remote, reports);
}

nlohmann::ordered_json StatsAggregator::candidateLists() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["local"] = candidateList(m_local);
    json["remote"] = candidateList(m_remote);
    return json;
}

} // namespace quorvel
