#pragma once
// The crash reports kept on disk until the service has them: the files the
// fatal-signal handler writes (base/fatal_crash_handler.h) and every report
// of an unhandled error, stored before it is queued so that neither a crash
// nor a failed start-up loses it. A report's file is deleted once the service
// answers with a 2xx; at most kMaxPending are kept, the oldest go first.
//
// Files in the folder: "<name>.crash" from the signal handler (turned into an
// envelope at the next start), "<name>.part" of a handler that did not finish
// (deleted), "<milliseconds>-<pid>-<n>.envelope" holding the envelope body as
// it is sent, named so that the oldest sorts first.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace quorvel {

// "crash-reports" in the program's data folder (~/.local/share/quorvel-sender).
QString pendingCrashReportFolder();

// What a crash file holds, read back.
struct FatalCrash {
    nlohmann::ordered_json fixedParts = nlohmann::ordered_json::object();
    int signal = 0;
    QString signalName;
    QDateTime time;
    QString error;
    struct Frame {
        QString address;
        QString function; // demangled; "?" when unknown
    };
    QList<Frame> frames; // innermost first
    QStringList logLines;
};

// Reads a crash file's text; none when it is not one (or is cut short).
std::optional<FatalCrash> parseFatalCrash(const QByteArray &text);

class PendingCrashReports
{
public:
    static constexpr int kMaxPending = 10;
    static constexpr qsizetype kMaxFileBytes = 1024 * 1024;

    explicit PendingCrashReports(QString folder);

    const QString &folder() const { return m_folder; }

    // Writes an envelope body; returns its file, "" when it could not.
    QString store(const QByteArray &envelope, const QDateTime &now);
    void remove(const QString &file) const;

    // The crash files turned into envelopes by `toEnvelope` (a file it
    // refuses is deleted), unfinished files deleted, all but the newest
    // kMaxPending envelopes deleted; returns the envelope files, oldest first.
    QStringList collect(const std::function<QByteArray(const FatalCrash &)> &toEnvelope);

private:
    QStringList envelopes() const;

    QString m_folder;
    int m_stored = 0;
};

} // namespace quorvel
