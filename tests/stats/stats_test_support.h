/*
 * Lets the statistics code run without real event services or a real engine. Both event clients
 * append what they are given to a public list in call order, which tests read directly. The
 * statistics source calls back before requestStats returns, so a test needs no event loop to see
 * the answer.
 */
#pragma once
// Fakes for the statistics suites: a scripted statistics source and event
// services that keep what they were given.

#include "base/event_tracking.h"
#include "media/stats/stats_source.h"

#include <deque>
#include <vector>

namespace quorvel::test {

struct SentEvent {
    QString name;
    EventProperties properties;
    std::optional<EventCategory> category;
};

class KeptTelemetry : public TelemetryClient
{
public:
    void trackEvent(const QString &name, const EventProperties &properties, const QDateTime &) override
    {
        sent.push_back({name, properties, std::nullopt});
    }
    std::vector<SentEvent> sent;
};

class KeptAnalytics : public AnalyticsClient
{
public:
    void configure(const QString &, const QString &, const TelemetryDeviceInfo &, const QString &,
                   const QString &) override
    {
    }
    void setCommonProperty(const QString &, const QString &) override {}
    void setEventMode(std::optional<EventMode>) override {}
    void track(const QString &name, EventCategory category, const EventProperties &properties,
               const QVariant &) override
    {
        sent.push_back({name, properties, category});
    }
    std::vector<SentEvent> sent;
};

// Answers each request with the next scripted reading, at once.
class ScriptedStatsSource : public StatsSource
{
public:
    void requestStats(Callback callback) override
    {
        ++requests;
        // A used-up script answers nullopt, just as a scripted nullopt entry does; the request is
        // counted either way.
        if (readings.empty()) {
            callback(std::nullopt);
            return;
        }
        auto reading = std::move(readings.front());
        // The entry is removed before the callback runs, so a callback that requests again gets
        // the next reading.
        readings.pop_front();
        callback(std::move(reading));
    }
    std::deque<std::optional<StatsReports>> readings;
    int requests = 0;
};

} // namespace quorvel::test
