#pragma once
// Collects the program's log records while it lives. Sinks may be called from
// any thread. QUORVEL_TEST_LOG_ECHO=1 also prints each record as it arrives.

#include "base/logging.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel::test {

class LogCapture
{
public:
    // With a level, the root level is lowered to it for the capture's life.
    explicit LogCapture(std::optional<LogLevel> level = std::nullopt)
    {
        if (level) {
            m_previous = rootLogLevel();
            setRootLogLevel(*level);
        }
        m_id = addLogSink([this](const LogRecord &record) {
            if (qEnvironmentVariableIsSet("QUORVEL_TEST_LOG_ECHO"))
                qInfo("%s %s", qPrintable(logLevelName(record.level)), qPrintable(record.message));
            QMutexLocker lock(&m_mutex);
            m_records.push_back(record);
        });
    }
    ~LogCapture()
    {
        removeLogSink(m_id);
        if (m_previous)
            setRootLogLevel(*m_previous);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<LogRecord> records() const
    {
        QMutexLocker lock(&m_mutex);
        return m_records;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_records.clear();
    }

    QStringList messages() const
    {
        QStringList out;
        for (const auto &record : records())
            out << record.message;
        return out;
    }
    QStringList messages(LogLevel level) const
    {
        QStringList out;
        for (const auto &record : records()) {
            if (record.level == level)
                out << record.message;
        }
        return out;
    }
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &message : messages()) {
            if (message.startsWith(prefix))
                out << message;
        }
        return out;
    }
    // Each record as "LEVEL message error".
    QStringList lines() const
    {
        QStringList out;
        for (const auto &record : records())
            out << logLevelName(record.level) + QLatin1Char(' ') + record.message + QLatin1Char(' ') +
                       record.error;
        return out;
    }
    // Lines that contain the text anywhere.
    int count(const QString &part) const
    {
        int n = 0;
        for (const QString &line : lines())
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    // Records at that level whose message starts with the text.
    int count(LogLevel level, const QString &prefix) const
    {
        int n = 0;
        for (const LogRecord &record : records())
            n += record.level == level && record.message.startsWith(prefix);
        return n;
    }

private:
    mutable QMutex m_mutex;
    std::vector<LogRecord> m_records;
    std::optional<LogLevel> m_previous;
    int m_id = 0;
};

} // namespace quorvel::test
