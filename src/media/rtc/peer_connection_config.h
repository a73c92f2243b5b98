#pragma once
// The peer-connection configuration built from the receiver's ICE servers,
// and its translation into the engine's STUN and TURN server URIs.

#include "media/rtc/rtc_types.h"

#include <QList>
#include <QVariantMap>

namespace quorvel {

// {"sdpSemantics", "iceServers" (when a list is given), "continualGatheringPolicy"}.
QVariantMap peerConnectionConfiguration(const std::optional<QList<RtcIceServer>> &iceServers,
                                        bool iceGatheringContinually = true);

struct EngineIceServers {
    QString stunServer;       // "stun://host:port", the first STUN URL; empty when none
    QStringList turnServers;  // "turn(s)://user:password@host:port[?transport=…]"
    QStringList ignoredUrls;  // URLs of a scheme the engine cannot use
};

EngineIceServers engineIceServers(const QList<RtcIceServer> &iceServers);

} // namespace quorvel
