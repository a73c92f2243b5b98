#pragma once
// What the presentation controller needs of the media side to show the
// receiver's screen: a session on an SFU room (signalled over the control
// channel through a signal the controller hands in, or on the room's own
// WebSocket) or on the receiver's SRTP multicast stream. The composition root
// wires the media facade's remote screens in behind it; tests hand in fakes.
// Only plain types cross it.

#include "common/session_types.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class SfuSignal;

// An SFU room from "remote-screen-info".
struct SfuRoomSpec {
    QString sessionId;
    QString roomId;
    // The room's own signalling address (ws or wss); none when the
    // signalling goes over the control channel.
    std::optional<QString> signalUrl;
    QList<RtcIceServer> iceServers;
};

// The receiver's multicast stream from "multicast-info". The key and salt are
// secrets: they never reach a log line.
struct MulticastSpec {
    QString sessionId;
    QString ip;
    int videoPort = 0;
    int audioPort = 0;
    quint32 ssrc = 0;
    QByteArray key;  // 16 bytes (AES-128)
    QByteArray salt; // 14 bytes
    quint32 videoRoc = 0;
    quint32 audioRoc = 0;
};

struct RemoteScreenCallbacks {
    // Something the receive view shows changed (connected, first video).
    std::function<void()> onChanged;
    // The session failed (peer connection failed, signal closed, a request
    // unanswered, the stream could not start). Reported on the UI thread.
    std::function<void(const QString &why)> onError;
};

// One running remote-screen session of the media side.
class RemoteScreenMedia
{
public:
    virtual ~RemoteScreenMedia() = default;
    // Stops the pipelines; safe to call twice.
    virtual void close() = 0;
    // Decoded video has arrived.
    virtual bool hasVideo() const = 0;
};

class RemoteScreenPort
{
public:
    virtual ~RemoteScreenPort() = default;
    // Joins the room. With `channelSignal` the SFU texts go through it (it
    // must outlive the session); without, through the room's own WebSocket
    // at spec.signalUrl.
    virtual std::unique_ptr<RemoteScreenMedia> openSfu(const SfuRoomSpec &spec, SfuSignal *channelSignal,
                                                       RemoteScreenCallbacks callbacks) = 0;
    // Receives the multicast stream.
    virtual std::unique_ptr<RemoteScreenMedia> startMulticast(const MulticastSpec &spec,
                                                              RemoteScreenCallbacks callbacks) = 0;
};

} // namespace quorvel
