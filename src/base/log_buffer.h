#pragma once
// The in-memory log: every record that passes the root level becomes one line
// in a bounded buffer, which the debug page can export to the documents folder.
// Nothing is written to the console or to a file while the program runs, unless
// a developer sets QUORVEL_LOG_STDERR=1, which mirrors each line to stderr.

#include "base/logging.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <deque>

namespace quorvel {

// A thread-safe list of at most `maxLines` lines, oldest first.
class LogBuffer
{
public:
    static constexpr int kDefaultMaxLines = 1000;

    explicit LogBuffer(int maxLines = kDefaultMaxLines);

    int maxLines() const { return m_maxLines; }
    // Drops the oldest line when the buffer is full, then appends.
    void add(const QString &line);
    // A copy: later additions do not change it.
    QStringList lines() const;
    void clear();

private:
    const int m_maxLines;
    mutable QMutex m_mutex;
    std::deque<QString> m_lines;
};

// The log line: "2024-05-01 09:03:07.042 INFO message", microseconds after the
// milliseconds when not zero, " error" when the record has one and a line feed
// plus the stack trace when it has one.
QString formatLogRecord(const LogRecord &record);

// Root level INFO; subscribes the sink that formats every record into the
// process's log buffer (once, however often it is called). Also routes Qt's own
// messages (qWarning, qCritical, ...) into the logger.
void initLogging();
// Creates the process's log buffer (once) and returns it. Lines logged after
// initLogging and before the buffer existed are its first lines.
LogBuffer &createLogBuffer(int maxLines = LogBuffer::kDefaultMaxLines);
// The process's log buffer, or null before createLogBuffer.
LogBuffer *logBuffer();

// FINEST when on, INFO when off. Lasts for the run.
void setVerboseLogging(bool on);

// Writes the buffer's lines joined with "\r\n" (no separator after the last
// one) into the file, replacing its content. Does nothing without a buffer.
// Returns false with a reason when the file cannot be written.
bool writeLogBuffer(const QString &filePath, QString *error = nullptr);
bool writeLogBuffer(const LogBuffer *buffer, const QString &filePath, QString *error = nullptr);

} // namespace quorvel
