/*
 * Asks the cloud for a receiver's tunnel URL and turns each outcome into a TunnelLookupResult.
 * lookupTunnelInfo() signs and sends the request, gathers a bounded body and, once the reply
 * finishes, hands status and body to readTunnelLookupReply(), which checks them without touching
 * the network. tunnelFetchErrorOf() then narrows a failure to what the connector distinguishes.
 * The request, its manager and the shared body live until the finished handler has run, so the
 * calling thread needs a running event loop.
 */
#include "connection/cloud/instance_lookup.h"

#include "base/json_depth.h"
#include "base/logging.h"
#include "base/stack_trace.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace quorvel {

namespace {

// Used both as the URL path and as the signature key, so changing it changes the signature too.
const QString instancePath = QStringLiteral("/v1/instance");

// Writes each tracing call as a fine-level log line and keeps no state between calls, which lets
// one instance serve overlapping lookups.
class StandInRequestTracing : public RequestTracing
{
public:
    void startTransaction(const QString &name, const QString &operation) override
    {
        log(QStringLiteral("transaction %1 (%2) started").arg(name, operation));
    }
    void finishTransaction(const QString &status) override
    {
        log(QStringLiteral("transaction finished with status ") + status);
    }
    void failedRequest(const QString &url, int statusCode) override
    {
        // The query and fragment are removed first, so request parameters do not end up in this
        // log line.
        log(QStringLiteral("failed request %1 status %2").arg(urlWithoutQueryText(url)).arg(statusCode));
    }
    void captureError(const QString &error, const QString &) override
    {
        log(QStringLiteral("error ") + error);
    }

private:
    static QString urlWithoutQueryText(const QString &url)
    {
        return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    }
    static void log(const QString &text)
    {
        static const Logger logger(QStringLiteral("quorvel.crashreport"));
        logger.fine(QStringLiteral("Crash-report stand-in (no crash-report client in this build): ") + text);
    }
};

// Leaves the status code unset although the server did answer, so toString() prints "StatusCode:
// null" for a malformed 200 reply.
HttpRequestException invalidResponse(const QString &why)
{
    HttpRequestException failure{HttpRequestError::invalidResponse, std::nullopt, std::nullopt};
    failure.message = QStringLiteral("FormatException: ") + why;
    return failure;
}

} // namespace

TunnelLookupResult readTunnelLookupReply(int status, const QByteArray &body, const QString &reasonPhrase,
                                         RequestTracing &tracing, const QString &url)
{
    // Only client and server errors are reported to tracing. A status such as 304 is still
    // returned as an httpError by the next check, but without a report.
    if (status >= 400 && status <= 599)
        tracing.failedRequest(url, status);
    if (status < 200 || status > 299)
        return HttpRequestException{HttpRequestError::httpError, status, reasonPhrase};

    // Every malformed body leaves through this helper, so the error that is traced and the error
    // that is returned are the same.
    auto reject = [&](const QString &why) -> TunnelLookupResult {
        const HttpRequestException failure = invalidResponse(why);
        tracing.captureError(failure.toString(), currentStackTrace(1));
        return failure;
    };
    if (body.isEmpty())
        return reject(QStringLiteral("empty reply"));
    if (body.size() > kMaxLookupReplyBytes)
        return reject(QStringLiteral("the reply is larger than %1 bytes").arg(kMaxLookupReplyBytes));
    // Size and nesting are checked before parsing, so the JSON parser never sees an oversized or
    // too deeply nested body.
    if (!jsonDepthWithin(std::string_view(body.constData(), std::size_t(body.size()))))
        return reject(QStringLiteral("the reply is ") + QString::fromStdString(jsonTooDeepText()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return reject(QStringLiteral("the reply is not a JSON object"));
    const QJsonValue value = document.object().value(QStringLiteral("tunnelUrl"));
    // A missing key yields an undefined value, which also fails isString(), so one test covers
    // both cases.
    if (!value.isString())
        return reject(QStringLiteral("\"tunnelUrl\" is missing or not a string"));
    const QString tunnelUrl = value.toString();
    const QUrl parsed(tunnelUrl, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("wss") || parsed.host().isEmpty())
        return reject(QStringLiteral("\"tunnelUrl\" is not a wss URL"));
    // The server's own text is returned, not a form rewritten by QUrl.
    return TunnelInfo{tunnelUrl};
}

QString httpRequestErrorName(HttpRequestError error)
{
    switch (error) {
    case HttpRequestError::httpError:
        return QStringLiteral("httpError");
    case HttpRequestError::invalidResponse:
        return QStringLiteral("invalidResponse");
    case HttpRequestError::networkError:
        return QStringLiteral("networkError");
    case HttpRequestError::unknownError:
        return QStringLiteral("unknownError");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new enumerator is not handled.
    return {};
}

QString HttpRequestException::toString() const
{
    return QStringLiteral("HttpRequestException: Error: HttpRequestError.") + httpRequestErrorName(error) +
           QStringLiteral(", ") + message.value_or(QStringLiteral("null")) + QStringLiteral(", StatusCode: ") +
           (statusCode ? QString::number(*statusCode) : QStringLiteral("null")) + QStringLiteral("}");
}

QString fetchChannelTunnelUrlErrorName(FetchChannelTunnelUrlError error)
{
    switch (error) {
    case FetchChannelTunnelUrlError::instanceNotFound:
        return QStringLiteral("instanceNotFound");
    case FetchChannelTunnelUrlError::instanceOffline:
        return QStringLiteral("instanceOffline");
    case FetchChannelTunnelUrlError::networkError:
        return QStringLiteral("networkError");
    case FetchChannelTunnelUrlError::unknownError:
        return QStringLiteral("unknownError");
    }
    return {};
}

std::optional<FetchChannelTunnelUrlError> tunnelFetchErrorOf(const HttpRequestException &failure)
{
    switch (failure.error) {
    case HttpRequestError::httpError:
        // Comparing an optional with a number is false when it is empty, so an httpError without a
        // status falls through to unknownError. For example, 404 gives instanceNotFound, 400
        // instanceOffline and 500 unknownError.
        if (failure.statusCode == 404)
            return FetchChannelTunnelUrlError::instanceNotFound;
        if (failure.statusCode == 400)
            return FetchChannelTunnelUrlError::instanceOffline;
        return FetchChannelTunnelUrlError::unknownError;
    case HttpRequestError::networkError:
        return FetchChannelTunnelUrlError::networkError;
    case HttpRequestError::invalidResponse:
    case HttpRequestError::unknownError:
        break;
    }
    return std::nullopt;
}

std::shared_ptr<RequestTracing> defaultRequestTracing()
{
    // One instance is shared by all callers that pass no tracing of their own; it is created on
    // first use.
    static const auto tracing = std::make_shared<StandInRequestTracing>();
    return tracing;
}

void lookupTunnelInfo(const QString &apiBase, qint64 instanceIndex, qint64 groupId,
                      std::function<void(const TunnelLookupResult &)> done, InstanceLookupOptions options)
{
    appLogger().info(QStringLiteral("Fetching the instance groupId:") + QString::number(groupId) +
                     QLatin1Char(' ') + apiBase);
    const QueryParams params{{QStringLiteral("instanceIndex"), QString::number(instanceIndex)},
                             {QStringLiteral("groupId"), QString::number(groupId)}};
    // The clock can be replaced through the options, which makes the timestamp and thus the
    // signature reproducible.
    const auto now = options.wallTime ? options.wallTime() : WallClock::now();
    const SignedRequest signedRequest =
        signRequest(apiBase, instancePath, params, SignatureLocation::header, now);
    std::shared_ptr<RequestTracing> tracing = options.tracing ? options.tracing : defaultRequestTracing();

    tracing->startTransaction(QStringLiteral("fetchTunnelInfo"), QStringLiteral("http.request"));
    // Each lookup owns its manager. It is also the context object of both connections below, and
    // the finished handler releases it.
    auto *http = new QNetworkAccessManager();
    QNetworkRequest request(signedRequest.uri);
    // The timeout counts time without transfer progress, not the total duration, so a slow but
    // steady reply is not cut off by it.
    request.setTransferTimeout(static_cast<int>(options.timeout.count()));
    if (signedRequest.headers) {
        for (auto it = signedRequest.headers->cbegin(); it != signedRequest.headers->cend(); ++it)
            request.setRawHeader(it.key().toLatin1(), it.value().toLatin1());
    }
    QNetworkReply *reply = http->get(request);
    // The body is collected up to one byte over the limit; a longer reply is
    // abandoned there and read as too large.
    reply->setReadBufferSize(kMaxLookupReplyBytes + 1);
    auto body = std::make_shared<QByteArray>();
    QObject::connect(reply, &QNetworkReply::readyRead, http, [reply, body] {
        if (body->size() > kMaxLookupReplyBytes)
            return;
        // Asks for no more than what is left up to limit + 1: with 60000 bytes collected, at most
        // 5537 more are read. The one extra byte is what tells a too long body from one exactly at
        // the limit.
        body->append(reply->read(kMaxLookupReplyBytes + 1 - body->size()));
        // abort() emits finished at once, so the handler below runs nested in this call and finds
        // the oversized body already collected.
        if (body->size() > kMaxLookupReplyBytes)
            reply->abort();
    });
    const QString url = signedRequest.uriText;
    // Capturing by value keeps the body, the tracing object and the callback alive after
    // lookupTunnelInfo() has returned.
    QObject::connect(reply, &QNetworkReply::finished, http, [=] {
        // Once only: an abort ends the reply with a finish of its own.
        QObject::disconnect(reply, nullptr, http, nullptr);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        TunnelLookupResult result = HttpRequestException{};
        // The presence of a status decides, not reply->error(): Qt also sets an error for replies
        // such as 404, and those must reach readTunnelLookupReply() to become an httpError.
        if (status.isValid()) {
            // Picks up bytes that arrived after the last readyRead; a body already over the limit
            // needs no more.
            if (body->size() <= kMaxLookupReplyBytes)
                body->append(reply->read(kMaxLookupReplyBytes + 1 - body->size()));
            result = readTunnelLookupReply(status.toInt(), *body,
                                           reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                                           *tracing, url);
        } else {
            // No HTTP answer: refused, unreachable, TLS failure, time-out.
            result = HttpRequestException{HttpRequestError::networkError, std::nullopt,
                                          QStringLiteral("ClientException: ") + reply->errorString()};
        }
        // The transaction ends with status ok whatever the outcome.
        tracing->finishTransaction(QStringLiteral("ok"));
        // deleteLater() is needed because this code runs inside a signal of the reply, which must
        // not be destroyed before the emission returns.
        reply->deleteLater();
        http->deleteLater();
        if (done)
            done(result);
    });
}

} // namespace quorvel
