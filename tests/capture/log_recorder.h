#pragma once
// Collects the program's log records while it lives (sinks may be called from
// any thread).

#include "app/logging.h"

#include <QMutex>
#include <QMutexLocker>

#include <vector>

namespace quorvel::test {

class LogRecorder
{
public:
    LogRecorder()
    {
        m_id = addLogSink([this](const LogRecord &record) {
            QMutexLocker lock(&m_mutex);
            m_records.push_back(record);
        });
    }
    ~LogRecorder() { removeLogSink(m_id); }

    std::vector<LogRecord> records() const
    {
        QMutexLocker lock(&m_mutex);
        return m_records;
    }
    // Records at that level whose message starts with the text.
    int count(LogLevel level, const QString &prefix) const
    {
        int n = 0;
        for (const LogRecord &record : records())
            n += record.level == level && record.message.startsWith(prefix);
        return n;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_records.clear();
    }

private:
    mutable QMutex m_mutex;
    std::vector<LogRecord> m_records;
    int m_id = 0;
};

} // namespace quorvel::test
