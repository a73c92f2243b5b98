/*
 * Registers a log sink for as long as the object lives and stores each message under a mutex, so
 * lines may be logged and read on different threads.
 */
#pragma once
// Collects the program's log lines for a test.

#include "app/logging.h"

#include <QMutex>
#include <QStringList>

namespace quorvel::test {

class LogCapture
{
public:
    LogCapture()
    {
        m_id = addLogSink([this](const LogRecord &record) {
            QMutexLocker lock(&m_mutex);
            m_lines << record.message;
        });
    }
    // The sink holds a pointer to this object, so it must not outlive it.
    ~LogCapture() { removeLogSink(m_id); }

    QStringList linesStartingWith(const QString &prefix) const
    {
        QMutexLocker lock(&m_mutex);
        QStringList result;
        for (const QString &line : m_lines) {
            if (line.startsWith(prefix))
                result << line;
        }
        return result;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    int m_id = 0;
};

} // namespace quorvel::test
