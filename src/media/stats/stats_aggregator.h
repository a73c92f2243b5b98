/*
 * Gives handlers one hook per kind of report, forwards samples to a plain function where that is
 * enough, and holds recent readings in size-limited storage. StatsDispatcher drives the hooks:
 * within a reading the codec and candidate-pair hooks run once per report, the two candidate hooks
 * once with their whole group, and onSample comes last. BoundedStatsTable keys its entries by
 * report id, so a report seen again in a later reading updates its entry instead of adding
 * another. No lock guards this state, so handler calls and reads of the tables must not overlap
 * across threads.
 */
#pragma once
// The stats handlers: what each statistics reading is fanned out to. The
// aggregator keeps bounded tables of recent samples, ICE candidates, candidate
// pairs and codecs for the failure report.

#include "media/stats/outbound_video_sample.h"
#include "media/stats/stats_report.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

// The hooks have empty bodies, so a handler overrides just the ones it needs. A group without
// reports causes no call, so silence from a hook means that the reading had nothing of that kind.
class StatsHandler
{
public:
    virtual ~StatsHandler() = default;
    virtual void onSample(const OutboundVideoSample &) {}
    virtual void onCodec(const StatsReport &) {}
    virtual void onCandidatePair(const StatsReport &) {}
    virtual void onLocalCandidates(const StatsReports &) {}
    virtual void onRemoteCandidates(const StatsReports &) {}
};

class SampleCallbackHandler : public StatsHandler
{
public:
    // The callback must not be empty: onSample calls it unchecked, and an empty std::function
    // throws std::bad_function_call.
    explicit SampleCallbackHandler(std::function<void(const OutboundVideoSample &)> callback)
        : m_callback(std::move(callback))
    {
    }
    void onSample(const OutboundVideoSample &sample) override { m_callback(sample); }

private:
    std::function<void(const OutboundVideoSample &)> m_callback;
};

// The fields are optional so that a value the report lacked stays distinct from 0 or an empty
// text.
struct CandidateStats {
    std::optional<QString> candidateType;
    std::optional<QString> protocol;
    std::optional<QString> address;
    std::optional<qint64> port;

    static CandidateStats fromReport(const StatsReport &report);
    // {"address", "port", "protocol", "candidateType"}
    nlohmann::ordered_json toJson() const;
};

struct CandidatePairStats {
    std::optional<QString> transportId;
    std::optional<QString> localCandidateId;
    std::optional<QString> remoteCandidateId;
    std::optional<double> totalRoundTripTime;
    std::optional<double> currentRoundTripTime;
    std::optional<QString> state;
    std::optional<double> availableOutgoingBitrate;

    static CandidatePairStats fromReport(const StatsReport &report);
};

struct CodecStats {
    std::optional<QString> sdpFmtpLine;
    std::optional<qint64> payloadType;
    std::optional<QString> transportId;
    std::optional<QString> mimeType;
    std::optional<qint64> clockRate;

    static CodecStats fromReport(const StatsReport &report);
};

// A map from report id to entry that keeps insertion order and, when full,
// drops the entry inserted first to make room for a new id.
template <typename T>
class BoundedStatsTable
{
public:
    // The capacity must be at least 1, because put() makes room with pop_front(), which needs an
    // entry to remove.
    explicit BoundedStatsTable(std::size_t capacity) : m_capacity(capacity) {}

    bool contains(const QString &id) const { return find(m_entries, id) != m_entries.end(); }
    // Inserts a new id (evicting the oldest when full) or replaces in place.
    void put(const QString &id, T value)
    {
        // A replaced entry keeps its place in the queue, so age counts from the first insertion
        // and not from the last update. With capacity 2 and entries a, b, putting a again leaves
        // a, b; putting c then drops a, although a was the one just updated.
        auto it = find(m_entries, id);
        if (it != m_entries.end()) {
            it->second = std::move(value);
            return;
        }
        if (m_entries.size() >= m_capacity)
            m_entries.pop_front();
        m_entries.emplace_back(id, std::move(value));
    }
    const std::deque<std::pair<QString, T>> &entries() const { return m_entries; }
    std::size_t size() const { return m_entries.size(); }

private:
    // Templated on the container so that one search yields a const iterator for contains() and a
    // writable one for put(). The scan is linear, which suits tables of at most 100 entries.
    template <typename Entries>
    static auto find(Entries &entries, const QString &id)
    {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const auto &entry) { return entry.first == id; });
    }

    std::size_t m_capacity;
    std::deque<std::pair<QString, T>> m_entries;
};

class StatsAggregator : public StatsHandler
{
public:
    static constexpr std::size_t sampleCapacity = 300;
    static constexpr std::size_t candidateCapacity = 10;
    static constexpr std::size_t pairCapacity = 100;
    static constexpr std::size_t codecCapacity = 10;

    void onSample(const OutboundVideoSample &sample) override;
    void onCodec(const StatsReport &report) override;
    void onCandidatePair(const StatsReport &report) override;
    void onLocalCandidates(const StatsReports &reports) override;
    void onRemoteCandidates(const StatsReports &reports) override;

    // {"local": [...], "remote": [...]} of CandidateStats::toJson, in insertion order.
    nlohmann::ordered_json candidateLists() const;

    // These accessors return references to the live containers, so a caller that needs a fixed
    // picture has to copy before the next reading arrives.
    const std::deque<OutboundVideoSample> &samples() const { return m_samples; }
    const BoundedStatsTable<CandidateStats> &localCandidates() const { return m_local; }
    const BoundedStatsTable<CandidateStats> &remoteCandidates() const { return m_remote; }
    const BoundedStatsTable<CandidatePairStats> &candidatePairs() const { return m_pairs; }
    const BoundedStatsTable<CodecStats> &codecs() const { return m_codecs; }

private:
    // A plain deque has no limit of its own, unlike the tables below, so whatever appends here has
    // to apply sampleCapacity itself.
    std::deque<OutboundVideoSample> m_samples;
    BoundedStatsTable<CandidateStats> m_local{candidateCapacity};
    BoundedStatsTable<CandidateStats> m_remote{candidateCapacity};
    BoundedStatsTable<CandidatePairStats> m_pairs{pairCapacity};
    BoundedStatsTable<CodecStats> m_codecs{codecCapacity};
};

} // namespace quorvel
