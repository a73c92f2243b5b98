#pragma once
// The crash-report service's client key address (DSN), a deployment value:
// "<scheme>://<public key>@<host>[:<port>][/<path>]/<project id>". Reports
// go to "<scheme>://<host>[:<port>][/<path>]/api/<project id>/envelope/".

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel {

struct CrashReportDsn {
    QString publicKey;
    QUrl envelopeUrl;
    QString host;
};

// The longest DSN read; anything longer is refused unread.
inline constexpr qsizetype kMaxDsnLength = 2048;

// Nothing, with the reason in `why`, for a DSN that is too long, not http(s),
// without a public key (letters and digits, at most 64), without a host, with
// a password or a query, or without a numeric project id (at most 20 digits).
std::optional<CrashReportDsn> parseCrashReportDsn(const QString &dsn, QString *why = nullptr);

} // namespace quorvel
