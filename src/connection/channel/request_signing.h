#pragma once
// Signing of requests to a receiver or to the cloud: a millisecond timestamp
// and an HMAC-SHA256 over the timestamp and the sorted parameters, keyed with
// the request's own path. Nothing secret is involved in the key.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace quorvel {

// Parameters in their order; a later duplicate key replaces the value of an
// earlier one and keeps its place (see QueryParams::set).
class QueryParams
{
public:
    QueryParams() = default;
    QueryParams(std::initializer_list<QPair<QString, QString>> entries);

    void set(const QString &key, const QString &value);
    QString value(const QString &key) const;
    bool contains(const QString &key) const;
    const QList<QPair<QString, QString>> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<QPair<QString, QString>> m_entries;
};

enum class SignatureLocation { header, queryString };

struct SignedRequest {
    QUrl uri;
    // The URI's text as built (query form-encoded: UTF-8, space as "+").
    QString uriText;
    std::optional<QMap<QString, QString>> headers;
};

using WallClock = std::chrono::system_clock;

// Whole milliseconds since the Unix epoch, rounded toward minus infinity.
qint64 signatureTimestamp(WallClock::time_point time);

// The message that is signed: T, "#", the compact JSON of the sorted map.
QByteArray signatureMessage(const QueryParams &extra, const QueryParams &params, qint64 timestamp);

// 64 lowercase hexadecimal digits.
QString computeSignature(const QueryParams &extra, const QString &path, const QueryParams &params,
                         qint64 timestamp);

// The signature is keyed with `path` as given; an empty path is written as
// "/" in the URI (the same resource, and the request target a server needs).
SignedRequest signRequest(const QString &origin, const QString &path, const QueryParams &params,
                          SignatureLocation location, WallClock::time_point time);

// Form-encodes a query the way the signed URI carries it.
QString formEncodeQuery(const QueryParams &params);

} // namespace quorvel
