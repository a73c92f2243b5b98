#pragma once
// What the presentation controller needs of the RTC sender. The controller
// hands its callbacks over when it creates a session; the session never looks
// the controller up. Tests fill this with a recording fake; the program wires
// the media session's sender in behind it. Everything crossing it is a plain
// type of common/session_types.h.

#include "common/channel_message.h"
#include "common/desktop_source.h"
#include "common/session_types.h"

#include <QRect>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace quorvel {

class RtcSenderPort
{
public:
    virtual ~RtcSenderPort() = default;

    // From "present-accepted".
    virtual void setIceServers(const QList<RtcIceServer> &servers) = 0;
    // A new session (an earlier one is hung up); false when it cannot be made.
    virtual bool createSession(bool shareAudio, bool useScreenExtension, RtcSessionCallbacks callbacks) = 0;
    // Starts the call with the source; `result` gets the call set-up's outcome.
    virtual void start(const DesktopSource &source, std::function<void(bool)> result) = 0;
    // The receiver's answer and candidates.
    virtual void onSignal(const RtcSignal &signal) = 0;
    // On the "pc-dc-control" data channel when it is open.
    virtual void sendControlMessage(const ChannelMessage &message) = 0;
    virtual void pause(const QString &sessionId, const QRect &resumeRect, const QRect &stopRect) = 0;
    virtual void resume(const QString &sessionId) = 0;
    // Stops sending and hangs up, without waiting.
    virtual void disableTracksAndHangUp() = 0;
    // Tears the session down (a no-op without one).
    virtual void close() = 0;
    // The current session's peer connection has been connected at least once.
    virtual bool wasConnected() const = 0;
    virtual QVariantMap iceCandidateReport() const = 0;
};

} // namespace quorvel
