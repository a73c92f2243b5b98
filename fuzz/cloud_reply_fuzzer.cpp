// libFuzzer target for the body of the cloud lookup's reply: a tunnel URL
// that is a wss URL with a host, or an invalid response with a reason.
#include "connection/cloud/instance_lookup.h"
#include "fuzz_support.h"

#include <QUrl>

using namespace quorvel;

namespace {

class NoTracing : public RequestTracing
{
public:
    void startTransaction(const QString &, const QString &) override {}
    void finishTransaction(const QString &) override {}
    void failedRequest(const QString &, int) override {}
    void captureError(const QString &, const QString &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    NoTracing tracing;
    const auto result = readTunnelLookupReply(200, fuzz::bytesOf(data, size), QStringLiteral("OK"), tracing,
                                              QStringLiteral("https://127.0.0.1/v1/instance"));
    if (const auto *info = std::get_if<TunnelInfo>(&result)) {
        const QUrl url(info->tunnelUrl, QUrl::StrictMode);
        fuzz::check(url.scheme() == QLatin1String("wss") && !url.host().isEmpty(), "a wss URL with a host");
    } else {
        const auto &failure = std::get<HttpRequestException>(result);
        fuzz::check(failure.error == HttpRequestError::invalidResponse && failure.message.has_value(),
                    "an invalid response with a reason");
    }
    return 0;
}
