#pragma once
// Helpers shared by the GoogleTest suites.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTest>

#include <functional>

namespace quorvel::test {

// Runs the event loop until the condition holds or the time runs out.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(1);
    }
    return true;
}

inline QString sourcePath(const QString &relative)
{
    return QStringLiteral(QUORVEL_SOURCE_DIR "/") + relative;
}

} // namespace quorvel::test
