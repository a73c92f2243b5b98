#include "base/log_buffer.h"

#include <QFile>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>

namespace quorvel {
namespace {

std::atomic<LogBuffer *> g_buffer{nullptr};

// Lines logged before the buffer exists (the single-instance check runs before
// the window's start-up) wait here and move into the buffer when it is made.
QMutex g_earlyMutex;
LogBuffer &earlyLines()
{
    static LogBuffer *const early = new LogBuffer(LogBuffer::kDefaultMaxLines); // lives until the process ends
    return *early;
}

void addLine(const QString &line)
{
    if (LogBuffer *buffer = g_buffer.load()) {
        buffer->add(line);
        return;
    }
    QMutexLocker lock(&g_earlyMutex);
    if (LogBuffer *buffer = g_buffer.load())
        buffer->add(line);
    else
        earlyLines().add(line);
}

void routeQtMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    switch (type) {
    case QtDebugMsg:
        appLogger().fine(message);
        break;
    case QtInfoMsg:
        appLogger().info(message);
        break;
    case QtWarningMsg:
        appLogger().warning(message);
        break;
    case QtCriticalMsg:
        appLogger().severe(message);
        break;
    case QtFatalMsg:
        appLogger().severe(message);
        std::fputs(qPrintable(message + u'\n'), stderr);
        break; // Qt aborts after the handler returns
    }
}

} // namespace

LogBuffer::LogBuffer(int maxLines) : m_maxLines(maxLines > 0 ? maxLines : 1) {}

void LogBuffer::add(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    if (static_cast<int>(m_lines.size()) >= m_maxLines)
        m_lines.pop_front();
    m_lines.push_back(line);
}

QStringList LogBuffer::lines() const
{
    QMutexLocker lock(&m_mutex);
    return QStringList(m_lines.begin(), m_lines.end());
}

void LogBuffer::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

QString formatLogRecord(const LogRecord &record)
{
    QString line = record.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (record.microsecond != 0)
        line += QStringLiteral("%1").arg(record.microsecond, 3, 10, QLatin1Char('0'));
    line += u' ' + logLevelName(record.level) + u' ' + record.message;
    if (!record.error.isEmpty())
        line += u' ' + record.error;
    if (!record.stackTrace.isEmpty())
        line += u'\n' + record.stackTrace;
    return line;
}

void initLogging()
{
    setRootLogLevel(LogLevel::Info);
    static const bool subscribed = [] {
        const bool mirror = qEnvironmentVariableIntValue("QUORVEL_LOG_STDERR") != 0;
        addLogSink([mirror](const LogRecord &record) {
            const QString line = formatLogRecord(record);
            addLine(line);
            if (mirror)
                std::fprintf(stderr, "%s\n", qPrintable(line));
        });
        qInstallMessageHandler(routeQtMessage);
        return true;
    }();
    Q_UNUSED(subscribed);
}

LogBuffer &createLogBuffer(int maxLines)
{
    static LogBuffer *const buffer = [maxLines] {
        auto *created = new LogBuffer(maxLines); // lives until the process ends
        QMutexLocker lock(&g_earlyMutex);
        for (const QString &line : earlyLines().lines())
            created->add(line);
        earlyLines().clear();
        g_buffer.store(created);
        return created;
    }();
    return *buffer;
}

LogBuffer *logBuffer() { return g_buffer.load(); }

void setVerboseLogging(bool on) { setRootLogLevel(on ? LogLevel::Finest : LogLevel::Info); }

bool writeLogBuffer(const QString &filePath, QString *error)
{
    return writeLogBuffer(logBuffer(), filePath, error);
}

bool writeLogBuffer(const LogBuffer *buffer, const QString &filePath, QString *error)
{
    if (!buffer)
        return true;
    const QByteArray content = buffer->lines().join(QStringLiteral("\r\n")).toUtf8();
    QFile file(filePath);
    // The log names receivers and addresses: it is for the person who exports it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(content) != content.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace quorvel
