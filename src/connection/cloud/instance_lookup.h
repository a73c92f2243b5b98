#pragma once
// The cloud instance lookup: one signed HTTPS GET of "/v1/instance" under the
// API base that answers the WebSocket URL of a receiver's cloud tunnel.
//
// Certificates are verified (the platform's trust store, or whatever the
// process's default TLS configuration trusts); the request is abandoned after
// 5 s without progress; the tunnel URL must be a wss URL with a host. Every
// failure is an HttpRequestException, which tunnelFetchErrorOf turns into the
// connector's FetchChannelTunnelUrlError.

#include "connection/channel/request_signing.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace quorvel {

struct TunnelInfo {
    QString tunnelUrl;
};

enum class HttpRequestError { httpError, invalidResponse, networkError, unknownError };
QString httpRequestErrorName(HttpRequestError error);

struct HttpRequestException {
    HttpRequestError error = HttpRequestError::unknownError;
    std::optional<int> statusCode;
    std::optional<QString> message;

    // "HttpRequestException: Error: HttpRequestError.<name>, <message>, StatusCode: <code>}"
    QString toString() const;
};

enum class FetchChannelTunnelUrlError { instanceNotFound, instanceOffline, networkError, unknownError };
QString fetchChannelTunnelUrlErrorName(FetchChannelTunnelUrlError error);

// The lookup error of a failed request; nothing for the failures that carry
// none (invalidResponse, unknownError), which the connector reads as
// unknownError.
std::optional<FetchChannelTunnelUrlError> tunnelFetchErrorOf(const HttpRequestException &failure);

// What the request reports to crash reporting: a performance transaction
// around the request, failed requests (status 400-599) and invalid replies.
// The crash-report client is not part of this program yet: the stand-in
// (defaultRequestTracing) logs at FINE what it would report.
class RequestTracing
{
public:
    virtual ~RequestTracing() = default;
    virtual void startTransaction(const QString &name, const QString &operation) = 0;
    virtual void finishTransaction(const QString &status) = 0;
    virtual void failedRequest(const QString &url, int statusCode) = 0;
    virtual void captureError(const QString &error, const QString &stackTrace) = 0;
};
std::shared_ptr<RequestTracing> defaultRequestTracing();

struct InstanceLookupOptions {
    std::chrono::milliseconds timeout{5000};
    std::function<WallClock::time_point()> wallTime; // now() when empty
    std::shared_ptr<RequestTracing> tracing;         // the stand-in when empty
};

using TunnelLookupResult = std::variant<TunnelInfo, HttpRequestException>;

// The most of a reply's body that is read; a longer reply is an invalid
// response.
inline constexpr qsizetype kMaxLookupReplyBytes = 64 * 1024;

// The result of a request that reached the server, from its status, reason
// phrase and body (as much as was read, up to kMaxLookupReplyBytes + 1 bytes):
// a status outside 200-299 is an httpError (reported as a failed request for
// 400-599); a body that is empty, too large, nested deeper than 32 levels,
// not a JSON object or without a wss "tunnelUrl" with a host is an
// invalidResponse (reported as an error).
TunnelLookupResult readTunnelLookupReply(int status, const QByteArray &body, const QString &reasonPhrase,
                                         RequestTracing &tracing, const QString &url);

// Starts the lookup; `done` runs once, on the caller's thread, later (never
// inside this call).
void lookupTunnelInfo(const QString &apiBase, qint64 instanceIndex, qint64 groupId,
                      std::function<void(const TunnelLookupResult &)> done,
                      InstanceLookupOptions options = {});

} // namespace quorvel
