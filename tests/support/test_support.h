#pragma once
// Helpers shared by the GoogleTest suites.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTest>

#include <functional>

namespace quorvel::test {

// Runs the event loop until the condition holds or the time runs out. It
// returns as soon as the condition holds: the limit only guards a loaded
// machine, so it is generous.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 15000)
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
