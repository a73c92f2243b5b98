#include "media/stats/rtc_log_writer.h"

#include "base/logging.h"
#include "base/masking.h"
#include "base/private_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace quorvel {

QString webRTCLogTypeText(WebRTCLogType type)
{
    return type == WebRTCLogType::stats ? QStringLiteral("WebRTCLogType.stats")
                                        : QStringLiteral("WebRTCLogType.event");
}

RtcLogWriter::RtcLogWriter(std::function<qint64()> clock, QObject *parent)
    : QObject(parent), m_clock(std::move(clock))
{
}

RtcLogWriter::~RtcLogWriter() = default;

void RtcLogWriter::configure(const QString &directory, bool statsLog, bool eventLog)
{
    m_directory = directory;
    m_statsLogEnabled = statsLog;
    m_eventLogEnabled = eventLog;
    Q_EMIT changed();
}

void RtcLogWriter::reset()
{
    m_eventLog.reset();
    m_directory.clear();
    m_eventLogFileName.clear();
    m_statsLogFileName.clear();
    m_statsLogEnabled = false;
    m_eventLogEnabled = false;
    Q_EMIT changed();
}

QString RtcLogWriter::statsLogPath() const
{
    return m_directory + QLatin1Char('/') + m_statsLogFileName;
}

QString RtcLogWriter::eventLogPath() const
{
    return m_directory + QLatin1Char('/') + m_eventLogFileName;
}

QString RtcLogWriter::logFileName(WebRTCLogType type) const
{
    const QString prefix = type == WebRTCLogType::stats ? QStringLiteral("webrtc_stats_log_")
                                                        : QStringLiteral("webrtc_event_log_");
    return prefix + QString::number(m_clock());
}

void RtcLogWriter::writeStats(const StatsReports &reports)
{
    if (!m_statsLogEnabled)
        return;
    nlohmann::ordered_json record = nlohmann::ordered_json::array();
    for (const StatsReport &report : reports)
        record.push_back(report.toJson());
    record = maskJsonSecrets(std::move(record));

    if (!makePrivateFolder(m_directory))
        throw std::runtime_error("cannot create the folder " + m_directory.toStdString());
    if (m_statsLogFileName.isEmpty()) {
        m_statsLogFileName = logFileName(WebRTCLogType::stats);
        Q_EMIT changed();
    }
    QFile file(statsLogPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot open " + statsLogPath().toStdString() + ": " +
                                 file.errorString().toStdString());
    const QByteArray text = QByteArray::fromStdString(record.dump()) + "\n\n";
    if (file.write(text) != text.size() || !file.flush())
        throw std::runtime_error("cannot write " + statsLogPath().toStdString() + ": " +
                                 file.errorString().toStdString());
}

bool RtcLogWriter::startEventLog(bool hasPeerConnection)
{
    // Each log holds one session: whatever an earlier one left open ends here.
    m_eventLog.reset();
    if (!m_eventLogEnabled || !hasPeerConnection || m_directory.isEmpty())
        return false;
    m_eventLogFileName = logFileName(WebRTCLogType::event);
    Q_EMIT changed();
    if (!makePrivateFolder(m_directory))
        return false;
    auto file = std::make_unique<QFile>(eventLogPath());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)
        || !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        appLogger().warning(QStringLiteral("startEventLog"), file->errorString());
        return false;
    }
    m_eventLog = std::move(file);
    logEvent(QStringLiteral("log-start"));
    return true;
}

void RtcLogWriter::stopEventLog()
{
    // A running log ends with its session, also when the switch went off
    // meanwhile; otherwise the next session would write into it.
    if (m_eventLog) {
        logEvent(QStringLiteral("log-stop"));
        m_eventLog.reset();
    }
    if (!m_eventLogEnabled)
        return;
    m_eventLogFileName.clear();
    Q_EMIT changed();
}

bool RtcLogWriter::eventLogRunning() const
{
    return m_eventLog != nullptr;
}

void RtcLogWriter::logEvent(const QString &event, nlohmann::ordered_json fields)
{
    if (!m_eventLog)
        return;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["time"] = m_clock();
    line["event"] = event.toStdString();
    if (fields.is_object()) {
        for (auto &[key, value] : fields.items())
            line[key] = std::move(value);
    }
    const QByteArray text = QByteArray::fromStdString(maskJsonSecrets(std::move(line)).dump()) + "\n";
    // A failing event log loses its line; the session goes on.
    if (m_eventLog->write(text) == text.size())
        m_eventLog->flush();
}

} // namespace quorvel
