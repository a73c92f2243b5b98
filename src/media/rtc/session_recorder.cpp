/*
 * Forwards a session's diagnostic events and event-log lines to whichever sink its pointer names;
 * a null pointer skips that sink, so callers need no check.
 */
#include "media/rtc/session_recorder.h"

#include "base/event_tracking.h"
#include "media/stats/rtc_log_writer.h"

namespace quorvel {

void SessionRecorder::trackState(const char *event, const QString &state) const
{
    if (tracker)
        tracker->trackDiagnosticEvent(QString::fromLatin1(event), {{QStringLiteral("target"), state}});
}

void SessionRecorder::logEvent(const QString &event, nlohmann::ordered_json fields) const
{
    if (logWriter)
        logWriter->logEvent(event, std::move(fields));
}

} // namespace quorvel
