/*
 * Builds signed request URIs. signRequest() takes one timestamp, has computeSignature() hash the
 * text that signatureMessage() makes from it and the parameters, and then places the timestamp and
 * signature either in the query or in a header map. Parameters are sorted only for the signed
 * text, while the URI keeps their given order, so a verifier has to sort them again before
 * hashing.
 */
#include "connection/channel/request_signing.h"

#include <QMessageAuthenticationCode>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quorvel {

QueryParams::QueryParams(std::initializer_list<QPair<QString, QString>> entries)
{
    for (const auto &entry : entries)
        set(entry.first, entry.second);
}

void QueryParams::set(const QString &key, const QString &value)
{
    // Replacing in place keeps keys unique and leaves the entry's position in the query unchanged.
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({key, value});
}

QString QueryParams::value(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

bool QueryParams::contains(const QString &key) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const auto &entry) { return entry.first == key; });
}

qint64 signatureTimestamp(WallClock::time_point time)
{
    // floor differs from a plain duration_cast before the epoch: -0.5 ms becomes -1 here, where
    // the cast would give 0.
    return std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

QByteArray signatureMessage(const QueryParams &extra, const QueryParams &params, qint64 timestamp)
{
    QueryParams merged = params;
    // Entries of extra win over entries of params with the same key, since set() overwrites.
    for (const auto &entry : extra.entries())
        merged.set(entry.first, entry.second);
    auto sorted = merged.entries();
    // QString compares UTF-16 code units.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // ordered_json writes keys in insertion order and so keeps the sort made above. The default
    // json type would order them by UTF-8 bytes, which differs from UTF-16 order once characters
    // outside the basic plane occur.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto &entry : sorted)
        object[entry.first.toStdString()] = entry.second.toStdString();
    const std::string json = object.dump();
    // With timestamp 5 and the parameters b=2, a=1 the result is 5#{"a":"1","b":"2"}. Values are
    // always JSON strings, also when they look like numbers.
    return QByteArray::number(timestamp) + '#' + QByteArray::fromStdString(json);
}

QString computeSignature(const QueryParams &extra, const QString &path, const QueryParams &params,
                         qint64 timestamp)
{
    const QByteArray message = signatureMessage(extra, params, timestamp);
    // hash() takes the message first and the key second; swapping them would still compile but
    // give another signature.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, path.toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

namespace {

QString formEncode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        // char may be signed, and a negative value would make the shift below index outside the
        // hex table.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            u == '-' || u == '.' || u == '_' || u == '~') {
            out += QLatin1Char(c);
        } else if (u == ' ') {
            out += QLatin1Char('+');
        } else {
            // Each UTF-8 byte is escaped on its own, so "é" (bytes C3 A9) becomes %C3%A9.
            out += QLatin1Char('%');
            out += QLatin1Char(hex[u >> 4]);
            out += QLatin1Char(hex[u & 0xf]);
        }
    }
    return out;
}

} // namespace

QString formEncodeQuery(const QueryParams &params)
{
    QStringList parts;
    for (const auto &entry : params.entries())
        parts << formEncode(entry.first) + QLatin1Char('=') + formEncode(entry.second);
    return parts.join(QLatin1Char('&'));
}

SignedRequest signRequest(const QString &origin, const QString &path, const QueryParams &params,
                          SignatureLocation location, WallClock::time_point time)
{
    const qint64 timestamp = signatureTimestamp(time);
    // The signature covers the caller's parameters and the timestamp prefix; the x- pair is added
    // to the query only afterwards and is not part of the signed map.
    const QString signature = computeSignature({}, path, params, timestamp);
    const QueryParams pair{{QStringLiteral("x-timestamp"), QString::number(timestamp)},
                           {QStringLiteral("x-signature"), signature}};

    QueryParams query = params;
    if (location == SignatureLocation::queryString) {
        for (const auto &entry : pair.entries())
            query.set(entry.first, entry.second);
    }

    // Trailing slashes are dropped so that an origin ending in "/" and a path starting with one do
    // not produce "//".
    QString base = origin;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The key is the path as given, also when it is empty; the URI names the
    // same resource with "/" so that its request target is origin-form.
    QString text = base + (path.isEmpty() ? QStringLiteral("/") : path);
    if (!query.isEmpty())
        text += QLatin1Char('?') + formEncodeQuery(query);

    SignedRequest request;
    request.uriText = text;
    request.uri = QUrl(text, QUrl::StrictMode);
    if (location == SignatureLocation::header) {
        QMap<QString, QString> headers;
        for (const auto &entry : pair.entries())
            headers.insert(entry.first, entry.second);
        // Headers stay unset for the queryString location, which is how a caller can tell that
        // nothing has to be added to the request.
        request.headers = headers;
    }
    return request;
}

} // namespace quorvel
