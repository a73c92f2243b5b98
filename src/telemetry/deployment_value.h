#pragma once
// Deployment values (keys, endpoints, the DSN) ship as placeholders under the
// reserved ".example" domain until a deployment supplies its own.

#include <QString>
#include <QUrl>

namespace quorvel {

// True for an address a service may be sent to: http or https with a host
// that is not a placeholder.
inline bool isUsableServiceUrl(const QUrl &url)
{
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http"))
        return false;
    const QString host = url.host().toLower();
    return !host.isEmpty() && host != u"example" && !host.endsWith(QLatin1String(".example"));
}

} // namespace quorvel
