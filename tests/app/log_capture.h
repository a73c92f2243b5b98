/*
 * A log sink registered on construction appends each record to a vector under a mutex, and tests
 * read copies of that vector, in whole or as messages of one level.
 */
#pragma once
// Collects the log records made while it lives.

#include "app/logging.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <vector>

namespace quorvel::test {

class LogCapture
{
public:
    LogCapture()
    {
        m_id = addLogSink([this](const LogRecord &record) {
            // Pairs with the lock in records(), so the vector is not copied while it grows.
            QMutexLocker lock(&m_mutex);
            m_records.push_back(record);
        });
    }
    ~LogCapture() { removeLogSink(m_id); }
    // The sink captures this, and a copy would carry the same m_id and remove the sink a second
    // time.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<LogRecord> records() const
    {
        QMutexLocker lock(&m_mutex);
        return m_records;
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
    QStringList messages() const
    {
        QStringList out;
        for (const auto &record : records())
            out << record.message;
        return out;
    }

private:
    mutable QMutex m_mutex;
    std::vector<LogRecord> m_records;
    int m_id = 0;
};

} // namespace quorvel::test
