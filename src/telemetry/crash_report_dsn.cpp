/*
 * Checks a crash-report address step by step and builds the upload address from its parts. The
 * first check that fails ends the parse with a reason; the project id is split off the path before
 * the rest is reused.
 */
#include "telemetry/crash_report_dsn.h"

namespace quorvel {
namespace {

// Empty text fails, which is how a missing key or project id is caught.
bool allOf(const QString &text, bool (*accept)(QChar), qsizetype maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (const QChar c : text) {
        if (!accept(c))
            return false;
    }
    return true;
}

// isLetterOrNumber() accepts letters of any script, hence the ASCII bound.
bool isAsciiAlnum(QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

std::optional<CrashReportDsn> refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

} // namespace

std::optional<CrashReportDsn> parseCrashReportDsn(const QString &dsn, QString *why)
{
    if (dsn.size() > kMaxDsnLength)
        return refuse(why, QStringLiteral("too long"));
    const QUrl url(dsn, QUrl::StrictMode);
    if (!url.isValid())
        return refuse(why, QStringLiteral("not an address"));
    if (url.scheme() != u"https" && url.scheme() != u"http")
        return refuse(why, QStringLiteral("not http or https"));
    if (!allOf(url.userName(), isAsciiAlnum, 64))
        return refuse(why, QStringLiteral("no public key"));
    if (!url.password().isEmpty())
        return refuse(why, QStringLiteral("a secret key does not belong in it"));
    if (url.host().isEmpty())
        return refuse(why, QStringLiteral("no host"));
    if (url.hasQuery() || url.hasFragment())
        return refuse(why, QStringLiteral("a query or fragment"));
    QString path = url.path();
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString projectId = slash < 0 ? QString() : path.mid(slash + 1);
    // "/sub/42" gives id "42" and path "/sub", so the result ends in "/sub/api/42/envelope/". The
    // id stays text, so 20 digits cannot overflow.
    if (!allOf(projectId, isAsciiDigit, 20))
        return refuse(why, QStringLiteral("no project id"));
    path.truncate(slash);

    QUrl envelope;
    envelope.setScheme(url.scheme());
    envelope.setHost(url.host());
    // port() is -1 when none is given, and setPort(-1) likewise means none.
    envelope.setPort(url.port());
    envelope.setPath(path + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
    if (!envelope.isValid())
        return refuse(why, QStringLiteral("not an address"));
    return CrashReportDsn{url.userName(), envelope, url.host()};
}

} // namespace quorvel
