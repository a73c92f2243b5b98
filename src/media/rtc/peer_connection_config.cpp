/*
 * Converts the ICE server list into two forms: a QVariantMap in the shape of a peer-connection
 * configuration, and the URI strings the engine takes for STUN and TURN. The two functions share
 * no state and do not call each other. A URL that finds no place in the engine's form is handed
 * back in ignoredUrls instead of being lost.
 */
#include "media/rtc/peer_connection_config.h"

#include <QUrl>

namespace quorvel {

QVariantMap peerConnectionConfiguration(const std::optional<QList<RtcIceServer>> &iceServers,
                                        bool iceGatheringContinually)
{
    QVariantMap configuration{{QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")}};
    // A missing list leaves the iceServers key out, while a given but empty one yields the key
    // with an empty list.
    if (iceServers) {
        QVariantList servers;
        for (const auto &server : *iceServers) {
            QVariantMap entry;
            if (server.credential)
                entry.insert(QStringLiteral("credential"), *server.credential);
            if (server.username)
                entry.insert(QStringLiteral("username"), *server.username);
            entry.insert(QStringLiteral("urls"), server.urls);
            servers.append(entry);
        }
        configuration.insert(QStringLiteral("iceServers"), servers);
    }
    configuration.insert(QStringLiteral("continualGatheringPolicy"),
                         iceGatheringContinually ? QStringLiteral("gather_continually")
                                                 : QStringLiteral("gather_once"));
    return configuration;
}

EngineIceServers engineIceServers(const QList<RtcIceServer> &iceServers)
{
    EngineIceServers result;
    for (const auto &server : iceServers) {
        for (const QString &url : server.urls) {
            const QString scheme = url.section(QLatin1Char(':'), 0, 0).toLower();
            // Everything after the first colon, later colons included:
            // "turn:host:3478?transport=udp" splits into "turn" and "host:3478?transport=udp".
            const QString rest = url.section(QLatin1Char(':'), 1);
            if (scheme == QLatin1String("stun") || scheme == QLatin1String("stuns")) {
                // The result has room for one STUN server, so a second stun URL and every stuns
                // URL are listed as ignored.
                if (result.stunServer.isEmpty() && scheme == QLatin1String("stun"))
                    result.stunServer = QStringLiteral("stun://") + rest;
                else
                    result.ignoredUrls << url;
            } else if (scheme == QLatin1String("turn") || scheme == QLatin1String("turns")) {
                // Percent-encoding keeps a colon, slash or at sign in the credentials from being
                // read as a URI separator: the user "a:b" becomes "a%3Ab".
                const QString user = QString::fromUtf8(
                    QUrl::toPercentEncoding(server.username.value_or(QString())));
                const QString password = QString::fromUtf8(
                    QUrl::toPercentEncoding(server.credential.value_or(QString())));
                result.turnServers << scheme + QStringLiteral("://") + user + QLatin1Char(':') + password
                        + QLatin1Char('@') + rest;
            } else {
                result.ignoredUrls << url;
            }
        }
    }
    return result;
}

} // namespace quorvel
