/*
 * Keeps crash reports as files in one folder until they can be sent. collect() reads each crash
 * file through parseFatalCrash(), has the caller's function build the envelope and writes that
 * with store(); reports stored directly lie in the same folder, so both kinds come back in one
 * list. No index is held: the folder is listed anew and the file names carry the order. A failed
 * write shows as an empty file name.
 */
#include "telemetry/pending_crash_reports.h"

#include "base/fatal_crash_handler.h"
#include "base/masking.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cxxabi.h>

#include <cstdlib>

namespace quorvel {
namespace {

const QString kEnvelopeSuffix = QStringLiteral(".envelope");

// __cxa_demangle allocates its result with malloc, so the text is copied into a QString and then
// freed. A name that is not a mangled C++ one, such as main, gives a nonzero status and comes back
// unchanged.
QString demangled(const QByteArray &symbol)
{
    int status = 0;
    char *name = abi::__cxa_demangle(symbol.constData(), nullptr, nullptr, &status);
    if (status != 0 || !name)
        return QString::fromUtf8(symbol);
    const QString out = QString::fromUtf8(name);
    std::free(name);
    return out;
}

QByteArray readAtMost(const QString &path, qsizetype limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

} // namespace

QString pendingCrashReportFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("crash-reports"));
}

// After the header each line is a key, a space and a value. Unknown keys are skipped; frame and
// log lines accumulate, while a repeated key of another kind overwrites the earlier value.
std::optional<FatalCrash> parseFatalCrash(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.value(0) != "quorvel-crash 1")
        return std::nullopt;
    FatalCrash crash;
    bool ended = false;
    for (qsizetype i = 1; i < lines.size() && !ended; ++i) {
        const QByteArray &line = lines[i];
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "end") {
            ended = true;
        } else if (key == "fixed") {
            // With exceptions switched off, bad JSON yields a discarded value that is not an
            // object, so fixedParts stays the empty object.
            const auto parsed = nlohmann::ordered_json::parse(value.constData(), value.constData() + value.size(),
                                                              nullptr, false);
            if (parsed.is_object())
                crash.fixedParts = parsed;
        } else if (key == "signal") {
            const QList<QByteArray> parts = value.split(' ');
            // Text that is no number becomes 0, which the check after the loop treats as no signal
            // at all.
            crash.signal = parts.value(0).toInt();
            crash.signalName = QString::fromLatin1(parts.value(1));
        } else if (key == "time") {
            crash.time = QDateTime::fromSecsSinceEpoch(value.toLongLong(), Qt::UTC);
        } else if (key == "error") {
            crash.error = maskChannelSecrets(QString::fromUtf8(value));
        } else if (key == "frame") {
            const qsizetype nameAt = value.indexOf(' ');
            FatalCrash::Frame frame{QString::fromLatin1(value.left(nameAt)), QStringLiteral("?")};
            const QByteArray symbol = nameAt < 0 ? QByteArray() : value.mid(nameAt + 1);
            // The offset is split off before demangling, since the demangler takes only the bare
            // symbol: "_Z3foov+0x1c" becomes "foo()+0x1c". Without a name before the offset the
            // function stays "?".
            const qsizetype plus = symbol.lastIndexOf("+0x");
            if (symbol != "?" && plus > 0)
                frame.function = demangled(symbol.left(plus)) + QString::fromLatin1(symbol.mid(plus));
            crash.frames.append(frame);
        } else if (key == "log") {
            crash.logLines.append(maskChannelSecrets(QString::fromUtf8(value)));
        }
    }
    // A handler that died half-way leaves no "end": what it wrote is kept
    // when it got as far as the signal.
    if (!crash.signal)
        return std::nullopt;
    return crash;
}

PendingCrashReports::PendingCrashReports(QString folder) : m_folder(std::move(folder)) {}

QString PendingCrashReports::store(const QByteArray &envelope, const QDateTime &now)
{
    if (!QDir().mkpath(m_folder))
        return {};
    // The time is padded to 13 digits so that sorting by name is sorting by time; the process id
    // and the counter keep names apart within one millisecond.
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(now.toMSecsSinceEpoch(), 13, 10, QLatin1Char('0'))
                             .arg(QCoreApplication::applicationPid())
                             .arg(++m_stored)
        + kEnvelopeSuffix;
    // QSaveFile writes to a temporary file and renames it on commit, so a partly written envelope
    // never appears under the final name.
    QSaveFile file(QDir(m_folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(envelope) != envelope.size() || !file.commit())
        return {};
    return file.fileName();
}

void PendingCrashReports::remove(const QString &file) const { QFile::remove(file); }

QStringList PendingCrashReports::envelopes() const
{
    QStringList files;
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList({QLatin1Char('*') + kEnvelopeSuffix}, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

QStringList PendingCrashReports::collect(const std::function<QByteArray(const FatalCrash &)> &toEnvelope)
{
    const QDir dir(m_folder);
    for (const QString &name :
         dir.entryList({QLatin1Char('*') + QLatin1String(kFatalCrashPartSuffix)}, QDir::Files))
        QFile::remove(dir.filePath(name));
    for (const QString &name :
         dir.entryList({QLatin1Char('*') + QLatin1String(kFatalCrashFileSuffix)}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        // A file over the limit is cut, not refused; the parser accepts text without its "end"
        // line.
        const std::optional<FatalCrash> crash = parseFatalCrash(readAtMost(path, kMaxFileBytes));
        if (crash) {
            // The envelope is named after the time of the crash, not of this start, so it takes
            // its right place when the oldest are dropped.
            const QDateTime when = crash->time.isValid() ? crash->time : QFileInfo(path).lastModified();
            // The crash file is deleted only once its envelope is on disk; a failed write leaves
            // it in place.
            if (store(toEnvelope(*crash), when).isEmpty())
                continue; // kept for the next start
        }
        QFile::remove(path);
    }
    QStringList files = envelopes();
    // The list is sorted oldest first: of 12 envelopes the first two are deleted and ten are
    // returned.
    while (files.size() > kMaxPending)
        QFile::remove(files.takeFirst());
    return files;
}

} // namespace quorvel
