#pragma once
// The WebRTC log files the debug page can switch on, in a folder it picks:
// - the statistics log "webrtc_stats_log_<ms>": every statistics reading of
//   the running session as one JSON list of {"id", "type", "timestamp",
//   "values"} followed by a blank line; one file per writer until reset;
// - the event log "webrtc_event_log_<ms>": one file per session, from its
//   start to its disconnect. The engine keeps no event log of its own, so
//   ours is JSON lines: {"time": ms since the epoch, "event": name, ...}
//   for states, descriptions, candidates, data-channel states and the
//   one-second summaries.
// ICE passwords and credentials never reach either file: "a=ice-pwd:" lines,
// the user and password in URLs ("turn://user:pass@host") and the values of
// "credential", "password" and "token" keys are masked.
// Both logs are off until configured; the setting is not stored.

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

#include "media/stats/stats_report.h"

class QFile;

namespace quorvel {

enum class WebRTCLogType { stats, event };
QString webRTCLogTypeText(WebRTCLogType type); // "WebRTCLogType.stats"

class RtcLogWriter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString directory READ directory NOTIFY changed)
    Q_PROPERTY(bool statsLogEnabled READ statsLogEnabled NOTIFY changed)
    Q_PROPERTY(bool eventLogEnabled READ eventLogEnabled NOTIFY changed)
    Q_PROPERTY(QString statsLogPath READ statsLogPath NOTIFY changed)
    Q_PROPERTY(QString eventLogPath READ eventLogPath NOTIFY changed)

public:
    // clock: milliseconds since the epoch, for file names and event times.
    explicit RtcLogWriter(std::function<qint64()> clock, QObject *parent = nullptr);
    ~RtcLogWriter() override;

    Q_INVOKABLE void configure(const QString &directory, bool statsLog, bool eventLog);
    Q_INVOKABLE void reset();

    // Appends one record when the statistics log is on. Throws
    // std::runtime_error when the file cannot be written.
    void writeStats(const StatsReports &reports);

    // Opens a new event log for a session; false when the event log is off,
    // there is no peer connection or no folder, or the file cannot be made.
    bool startEventLog(bool hasPeerConnection);
    // Closes the session's event log; nothing when the event log is off.
    void stopEventLog();
    bool eventLogRunning() const;
    // One line of the running event log; nothing when none runs.
    void logEvent(const QString &event, nlohmann::ordered_json fields = nlohmann::ordered_json::object());

    QString directory() const { return m_directory; }
    bool statsLogEnabled() const { return m_statsLogEnabled; }
    bool eventLogEnabled() const { return m_eventLogEnabled; }
    QString eventLogFileName() const { return m_eventLogFileName; }
    QString statsLogFileName() const { return m_statsLogFileName; }
    QString statsLogPath() const;
    QString eventLogPath() const;
    QString logFileName(WebRTCLogType type) const;


Q_SIGNALS:
    void changed();

private:
    QString m_directory;
    QString m_eventLogFileName;
    QString m_statsLogFileName;
    bool m_statsLogEnabled = false;
    bool m_eventLogEnabled = false;
    std::unique_ptr<QFile> m_eventLog;
    std::function<qint64()> m_clock;
};

} // namespace quorvel
