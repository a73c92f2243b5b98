#include "base/logging.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace quorvel {
namespace {

std::atomic<int> g_rootLevel{static_cast<int>(LogLevel::Info)};

using SinkList = std::vector<std::pair<int, LogSink>>;

// Sinks are replaced as a whole, so a record is delivered from a snapshot
// without holding the lock (a sink may log itself).
struct SinkRegistry {
    QMutex mutex;
    int nextId = 1;
    std::shared_ptr<const SinkList> sinks = std::make_shared<const SinkList>();
};

SinkRegistry &registry()
{
    static SinkRegistry instance;
    return instance;
}

} // namespace

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Finest:
        return QStringLiteral("FINEST");
    case LogLevel::Fine:
        return QStringLiteral("FINE");
    case LogLevel::Info:
        return QStringLiteral("INFO");
    case LogLevel::Warning:
        return QStringLiteral("WARNING");
    case LogLevel::Severe:
        return QStringLiteral("SEVERE");
    }
    return QString::number(static_cast<int>(level));
}

void setRootLogLevel(LogLevel level) { g_rootLevel.store(static_cast<int>(level)); }

LogLevel rootLogLevel() { return static_cast<LogLevel>(g_rootLevel.load()); }

int addLogSink(LogSink sink)
{
    auto &r = registry();
    QMutexLocker lock(&r.mutex);
    const int id = r.nextId++;
    auto next = std::make_shared<SinkList>(*r.sinks);
    next->emplace_back(id, std::move(sink));
    r.sinks = std::move(next);
    return id;
}

void removeLogSink(int id)
{
    auto &r = registry();
    QMutexLocker lock(&r.mutex);
    auto next = std::make_shared<SinkList>(*r.sinks);
    std::erase_if(*next, [id](const auto &entry) { return entry.first == id; });
    r.sinks = std::move(next);
}

bool Logger::isLoggable(LogLevel level) const
{
    return static_cast<int>(level) >= g_rootLevel.load();
}

void Logger::log(LogLevel level, const QString &message, const QString &error,
                 const QString &stackTrace) const
{
    if (!isLoggable(level))
        return;
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const qint64 micros = sinceEpoch.count();
    const LogRecord record{QDateTime::fromMSecsSinceEpoch(micros / 1000), level, m_name,
                           message,  error, stackTrace, static_cast<int>(micros % 1000)};
    std::shared_ptr<const SinkList> sinks;
    {
        auto &r = registry();
        QMutexLocker lock(&r.mutex);
        sinks = r.sinks;
    }
    for (const auto &[id, sink] : *sinks)
        sink(record);
}

const Logger &appLogger()
{
    static const Logger logger(QStringLiteral("quorvel"));
    return logger;
}

} // namespace quorvel
