/*
 * Builds crash and error events, wraps them in envelopes and sends them through the retrying HTTP
 * client. Log records arrive through the bridge, which keeps them as breadcrumbs and reports
 * severe ones within a limit. Unhandled errors are stored on disk before they are sent, and the
 * file is removed once the service accepts the report; sendPendingReports() sends what earlier
 * runs left. Breadcrumbs and the limiter have their own mutexes because log records come from
 * several threads, while the other state is used without a lock and belongs to the reporter's
 * thread.
 */
#include "telemetry/crash_reporter.h"

#include "base/fatal_crash_handler.h"
#include "base/masking.h"
#include "telemetry/json_text.h"

#include <QFile>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>
#include <QUuid>

namespace quorvel {
namespace {

constexpr auto kOneHour = std::chrono::hours(1);

std::string timestampOf(const QDateTime &time)
{
    return utf8(time.toUTC().toString(Qt::ISODateWithMs));
}

std::string newId(int hexDigits)
{
    // An Id128 string is 32 hex digits without dashes: 32 keeps it whole for event and trace ids,
    // 16 takes the first half for a span id.
    return utf8(QUuid::createUuid().toString(QUuid::Id128).left(hexDigits));
}

const char *levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Severe:
        return "error";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Info:
        return "info";
    case LogLevel::Fine:
    case LogLevel::Finest:
        break;
    }
    return "debug";
}

QString recordText(const LogRecord &record)
{
    const QString text = record.error.isEmpty() ? record.message : record.message + u' ' + record.error;
    return maskChannelSecrets(text);
}

// Frames as the service wants them: the outermost call first.
nlohmann::ordered_json stackFrames(const QString &stackTrace)
{
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    QStringList lines = stackTrace.split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString frame = it->trimmed();
        // Without a space indexOf() gives -1, and -1 + 1 = 0 keeps the whole line.
        if (frame.startsWith(u'#')) // "#3 program(+0x1234) [0x5555]"
            frame = frame.mid(frame.indexOf(u' ') + 1);
        frames.push_back({{"function", utf8(maskChannelSecrets(frame))}});
    }
    return frames;
}

} // namespace

CrashReporter::CrashReporter(RetryingHttpClient &http, TelemetryTimer &timer, CrashReportOptions options,
                             QObject *parent)
    : QObject(parent), m_http(http), m_timer(timer), m_options(std::move(options))
{
    // With no folder m_pending stays empty. The other methods test it, so reports are then sent
    // without a copy on disk.
    if (m_options.pendingFolder.isEmpty())
        return;
    m_pending.emplace(m_options.pendingFolder);
    if (!installFatalCrashHandler(m_options.pendingFolder))
        appLogger().warning(QStringLiteral("Crash reporting: cannot keep crash reports in ")
                            + m_options.pendingFolder);
    publishFixedParts();
}

void CrashReporter::setUser(const QString &id)
{
    m_userId = id;
    publishFixedParts();
}

// The parts are turned into bytes ahead of time, because a crashing program cannot be relied on to
// build JSON. They must therefore be published again whenever one changes, as setUser() does.
void CrashReporter::publishFixedParts() const
{
    if (m_pending)
        setFatalCrashFixedParts(jsonBytes(fixedParts()));
}

void CrashReporter::sendPendingReports()
{
    if (!m_pending)
        return;
    const QStringList files =
        m_pending->collect([this](const FatalCrash &crash) { return envelopeBody(fatalCrashEvent(crash), "event"); });
    for (const QString &file : files) {
        // captureException() has already sent the files this run stored; sending them here too
        // would report the same error twice.
        if (m_keptBySelf.contains(file))
            continue;
        // A file that cannot be opened is skipped and not removed here.
        QFile kept(file);
        if (kept.open(QIODevice::ReadOnly))
            send(kept.read(PendingCrashReports::kMaxFileBytes), file);
    }
}

void CrashReporter::addBreadcrumb(const LogRecord &record)
{
    // Built before the lock is taken, so other logging threads wait only for the insertion.
    nlohmann::ordered_json crumb = {
        {"timestamp", timestampOf(record.time)},
        {"category", utf8(record.loggerName)},
        {"level", levelName(record.level)},
        {"message", utf8(recordText(record))},
    };
    QMutexLocker lock(&m_breadcrumbMutex);
    m_breadcrumbs.push_back(std::move(crumb));
    // With a limit of 3, the fourth breadcrumb pushes out the oldest.
    while (static_cast<int>(m_breadcrumbs.size()) > m_options.maxBreadcrumbs)
        m_breadcrumbs.pop_front();
}

nlohmann::ordered_json CrashReporter::fixedParts() const
{
    nlohmann::ordered_json parts = {
        {"platform", "native"},
        {"logger", "quorvel"},
        {"environment", utf8(m_options.environment)},
        {"release", utf8(m_options.release)},
    };
    // Until a user id is set the part is missing altogether, not sent with an empty id.
    if (!m_userId.isEmpty())
        parts["user"] = {{"id", utf8(m_userId)}};
    return parts;
}

nlohmann::ordered_json CrashReporter::baseEvent(const char *level) const
{
    nlohmann::ordered_json event = {
        {"event_id", newId(32)},
        {"timestamp", timestampOf(m_timer.now())},
        {"level", level},
    };
    // update() overwrites keys of the same name. Callers add their own parts afterwards, which is
    // how captureLogRecord() replaces "logger".
    event.update(fixedParts());
    nlohmann::ordered_json crumbs = nlohmann::ordered_json::array();
    {
        // Records may arrive from other threads while the list is copied.
        QMutexLocker lock(&m_breadcrumbMutex);
        for (const auto &crumb : m_breadcrumbs)
            crumbs.push_back(crumb);
    }
    event["breadcrumbs"] = {{"values", crumbs}};
    return event;
}

bool CrashReporter::withinReportLimit(const QString &text)
{
    // An allowed text is also recorded, so ask once per report: a second call with the same text
    // within the hour returns false.
    QMutexLocker lock(&m_limitMutex);
    return m_limiter.allow(text, m_timer.now());
}

// Does not start from baseEvent(), because that would attach this run's time and breadcrumbs to a
// crash of an earlier one. The time, frames and log lines come from the crash itself; the present
// time is used only when the crash has no valid one.
nlohmann::ordered_json CrashReporter::fatalCrashEvent(const FatalCrash &crash) const
{
    nlohmann::ordered_json event = {
        {"event_id", newId(32)},
        {"timestamp", timestampOf(crash.time.isValid() ? crash.time : m_timer.now())},
        {"level", "fatal"},
    };
    // The parts as they were when the program crashed; this run's where the
    // file has none.
    event.update(crash.fixedParts.empty() ? fixedParts() : crash.fixedParts);
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    // Reversed for the same order as in stackFrames().
    for (auto frame = crash.frames.crbegin(); frame != crash.frames.crend(); ++frame)
        frames.push_back({{"function", utf8(frame->function)}, {"instruction_addr", utf8(frame->address)}});
    const std::string name = utf8(crash.signalName);
    // A crash with an error text is shown as an unhandled exception with that text. Otherwise the
    // signal stands for it: SIGSEGV with number 11 gives the value "Fatal signal SIGSEGV (11)".
    nlohmann::ordered_json exception = {
        {"type", crash.error.isEmpty() ? name : std::string("UnhandledException")},
        {"value", crash.error.isEmpty() ? "Fatal signal " + name + " (" + std::to_string(crash.signal) + ")"
                                        : utf8(crash.error)},
        {"mechanism",
         {{"type", "signalhandler"}, {"handled", false}, {"meta", {{"signal", {{"number", crash.signal}, {"name", name}}}}}}},
        {"stacktrace", {{"frames", frames}}},
    };
    event["exception"] = {{"values", nlohmann::ordered_json::array({exception})}};
    nlohmann::ordered_json crumbs = nlohmann::ordered_json::array();
    for (const QString &line : crash.logLines)
        crumbs.push_back({{"category", "log"}, {"message", utf8(line)}});
    event["breadcrumbs"] = {{"values", crumbs}};
    return event;
}

void CrashReporter::captureException(const QString &error, const QString &stackTrace, bool handled)
{
    // Only unhandled errors are limited; handled ones are sent each time.
    if (!handled && !withinReportLimit(error))
        return;
    nlohmann::ordered_json event = baseEvent(handled ? "error" : "fatal");
    nlohmann::ordered_json exception = {
        {"type", handled ? "Error" : "UnhandledException"},
        {"value", utf8(maskChannelSecrets(error))},
        {"mechanism", {{"type", handled ? "generic" : "uncaught"}, {"handled", handled}}},
    };
    if (!stackTrace.isEmpty())
        exception["stacktrace"] = {{"frames", stackFrames(stackTrace)}};
    event["exception"] = {{"values", nlohmann::ordered_json::array({exception})}};
    if (handled || !m_pending) {
        queue(std::move(event));
        return;
    }
    // Kept on disk first: the process may end before the service has it.
    QByteArray body = envelopeBody(event, "event");
    // store() gives the file's path. When it is empty, the report is still sent, but no file is
    // noted or removed afterwards.
    const QString kept = m_pending->store(body, m_timer.now());
    // Noted before the request goes out, so sendPendingReports() skips the file and the answer can
    // take it off the list.
    if (!kept.isEmpty())
        m_keptBySelf.append(kept);
    send(std::move(body), kept);
}

void CrashReporter::captureLogRecord(const LogRecord &record)
{
    nlohmann::ordered_json event = baseEvent(levelName(record.level));
    event["logger"] = utf8(record.loggerName);
    event["logentry"] = {{"message", utf8(maskChannelSecrets(record.message))}};
    // A record with neither error nor stack trace stays a plain log entry without an exception
    // part.
    if (!record.error.isEmpty() || !record.stackTrace.isEmpty()) {
        nlohmann::ordered_json exception = {{"type", "Error"},
                                            {"value", utf8(maskChannelSecrets(record.error))}};
        if (!record.stackTrace.isEmpty())
            exception["stacktrace"] = {{"frames", stackFrames(record.stackTrace)}};
        event["exception"] = {{"values", nlohmann::ordered_json::array({exception})}};
    }
    queue(std::move(event));
}

void CrashReporter::captureFailedRequest(const QString &url, int statusCode)
{
    nlohmann::ordered_json event = baseEvent("error");
    // The query is cut off and the rest masked, since either may carry secrets.
    const std::string address = utf8(maskChannelSecrets(urlWithoutQuery(url)));
    event["logentry"] = {{"message", "HTTP Client Error with status code: " + std::to_string(statusCode)}};
    event["request"] = {{"url", address}, {"method", "GET"}};
    event["contexts"] = {{"response", {{"status_code", statusCode}}}};
    queue(std::move(event));
}

void CrashReporter::startTransaction(const QString &name, const QString &operation)
{
    // The draw lies in [0, 1), so with the default generator a rate of 0 samples nothing and a
    // rate of 1 samples every transaction.
    const double draw = m_options.random ? m_options.random() : QRandomGenerator::global()->generateDouble();
    // There is one current transaction: starting another replaces an unfinished one, which is then
    // not reported.
    m_transaction = Transaction{name, operation, m_timer.now(), draw < m_options.tracesSampleRate};
}

void CrashReporter::finishTransaction(const QString &status)
{
    if (!m_transaction)
        return;
    const Transaction transaction = *m_transaction;
    // Cleared before the sampling test, so an unsampled transaction ends here too and a second
    // finish does nothing.
    m_transaction.reset();
    if (!transaction.sampled)
        return;
    // baseEvent() stamps the present time, which serves as the transaction's end beside
    // "start_timestamp".
    nlohmann::ordered_json event = baseEvent("info");
    event.erase("breadcrumbs");
    event["type"] = "transaction";
    event["transaction"] = utf8(transaction.name);
    event["start_timestamp"] = timestampOf(transaction.start);
    event["contexts"] = {{"trace",
                          {{"trace_id", newId(32)},
                           {"span_id", newId(16)},
                           {"op", utf8(transaction.operation)},
                           {"status", utf8(status)}}}};
    event["spans"] = nlohmann::ordered_json::array();
    queue(std::move(event), "transaction");
}

void CrashReporter::queue(nlohmann::ordered_json event, const char *type) { send(envelopeBody(event, type)); }

// Three lines: envelope header, item header, payload. The length counts the payload's bytes
// without the final newline, so the JSON must be rendered first and not changed after. The event
// must already hold "event_id", which is read from a const object and cannot be created here.
QByteArray CrashReporter::envelopeBody(const nlohmann::ordered_json &event, const char *type) const
{
    const QByteArray payload = jsonBytes(event);
    const nlohmann::ordered_json header = {{"event_id", event["event_id"]},
                                           {"sent_at", timestampOf(m_timer.now())}};
    const nlohmann::ordered_json itemHeader = {{"type", type}, {"length", payload.size()}};
    return jsonBytes(header) + '\n' + jsonBytes(itemHeader) + '\n' + payload + '\n';
}

void CrashReporter::send(QByteArray body, const QString &keptFile)
{
    TelemetryRequest request;
    request.url = m_options.dsn.envelopeUrl;
    request.headers = {
        {"Content-Type", "application/x-sentry-envelope"},
        {"X-Sentry-Auth", QStringLiteral("Sentry sentry_version=7, sentry_client=%1, sentry_key=%2")
                              .arg(m_options.clientName, m_options.dsn.publicKey)
                              .toUtf8()},
    };
    request.body = std::move(body);
    if (!keptFile.isEmpty()) {
        // Only a 2xx answer removes the file. After a 500 it stays on disk and on this run's list,
        // to be sent by a later run. The guard covers an answer that comes when the reporter is
        // gone.
        request.answered = [this, keptFile, guard = QPointer<CrashReporter>(this)](int status) {
            if (!guard || status < 200 || status > 299)
                return;
            m_pending->remove(keptFile);
            m_keptBySelf.removeOne(keptFile);
        };
    }
    m_http.send(std::move(request));
}

bool SevereReportLimiter::allow(const QString &message, const QDateTime &now)
{
    const QDateTime hourAgo = now.addMSecs(-std::chrono::milliseconds(kOneHour).count());
    // Times are added in order, so the expired ones are at the front. An entry exactly one hour
    // old counts as expired: a text allowed at 10:00 is allowed again at 11:00.
    while (!m_recent.empty() && m_recent.front() <= hourAgo)
        m_recent.pop_front();
    std::erase_if(m_lastByMessage, [&](const auto &entry) { return entry.second <= hourAgo; });
    // Two limits: the total per hour, and one per distinct text. A refused attempt is not
    // recorded, so repeating a message does not prolong its wait.
    if (static_cast<int>(m_recent.size()) >= kPerHour || m_lastByMessage.contains(message))
        return false;
    m_recent.push_back(now);
    m_lastByMessage.emplace(message, now);
    return true;
}

CrashReportBridge::CrashReportBridge(CrashReporter &reporter, QObject *parent)
    : QObject(parent), m_reporter(reporter)
{
    m_sink = addLogSink([this](const LogRecord &record) { onRecord(record); });
}

// The sink's callback holds this object and must be removed before it goes.
CrashReportBridge::~CrashReportBridge() { removeLogSink(m_sink); }

void CrashReportBridge::onRecord(const LogRecord &record)
{
    // A record logged while a report is made is not reported again.
    thread_local bool reporting = false;
    // Records below Info leave no breadcrumb either.
    if (reporting || record.level < LogLevel::Info)
        return;
    if (record.level >= LogLevel::Severe) {
        if (m_reporter.withinReportLimit(record.message)) {
            // Building an event reads the user id and options without a lock, so a record from
            // another thread is copied and queued to the reporter's thread.
            if (QThread::currentThread() == m_reporter.thread()) {
                // Sending may log in turn. With the flag set, such a record comes back to this
                // method on the same thread and is dropped at the top, which stops endless
                // recursion.
                reporting = true;
                m_reporter.captureLogRecord(record);
                reporting = false;
            } else {
                QMetaObject::invokeMethod(
                    &m_reporter, [reporter = QPointer<CrashReporter>(&m_reporter), record] {
                        if (reporter)
                            reporter->captureLogRecord(record);
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    // Added last, so a report made directly above carries the records that led up to it and not
    // the same record again as a breadcrumb.
    m_reporter.addBreadcrumb(record);
}

} // namespace quorvel
