#pragma once
// Where a session's diagnostic events and event-log lines go: the event
// tracker and the RTC log writer the composition root hands the session
// through its options. Either may be absent: nothing is recorded there.

#include <QString>

#include <nlohmann/json.hpp>

namespace quorvel {

class EventTracker;
class RtcLogWriter;

struct SessionRecorder {
    EventTracker *tracker = nullptr;
    RtcLogWriter *logWriter = nullptr;

    // A diagnostic event with the one property "target".
    void trackState(const char *event, const QString &state) const;
    // One line of the running event log.
    void logEvent(const QString &event, nlohmann::ordered_json fields) const;
};

} // namespace quorvel
