#pragma once
// The program's logger tree. Every record passes the root level and then goes to
// each registered sink. Safe to call from any thread: GStreamer, libnice and
// Avahi log from their own.

#include <QDateTime>
#include <QString>

#include <functional>

namespace quorvel {

enum class LogLevel : int {
    Finest = 300,
    Fine = 500,
    Info = 800,
    Warning = 900,
    Severe = 1000,
};

QString logLevelName(LogLevel level);

struct LogRecord {
    QDateTime time;
    LogLevel level = LogLevel::Info;
    QString loggerName;
    QString message;
    QString error;      // empty when the record carries no error
    QString stackTrace; // empty when the record carries no stack trace
    int microsecond = 0; // the microseconds below time's millisecond, 0-999
};

using LogSink = std::function<void(const LogRecord &)>;

// Records below the root level are dropped before any sink sees them.
void setRootLogLevel(LogLevel level);
LogLevel rootLogLevel();

// Sinks are called on the logging thread, in the order they were added.
int addLogSink(LogSink sink);
void removeLogSink(int id);

class Logger
{
public:
    explicit Logger(QString name) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    bool isLoggable(LogLevel level) const;

    void log(LogLevel level, const QString &message, const QString &error = {},
             const QString &stackTrace = {}) const;
    void fine(const QString &message) const { log(LogLevel::Fine, message); }
    void info(const QString &message) const { log(LogLevel::Info, message); }
    void warning(const QString &message, const QString &error = {},
                 const QString &stackTrace = {}) const
    {
        log(LogLevel::Warning, message, error, stackTrace);
    }
    void severe(const QString &message, const QString &error = {},
                const QString &stackTrace = {}) const
    {
        log(LogLevel::Severe, message, error, stackTrace);
    }

private:
    QString m_name;
};

// The program's own logger, named "quorvel".
const Logger &appLogger();

} // namespace quorvel
