#pragma once
// The controller's side of one remote-screen session: the control channel it
// speaks on, the session identifier the receiver gave, the channel signal
// when the SFU signalling rides the control channel, and the media session
// that receives the picture (an SFU room or the multicast stream).

#include "common/remote_screen_port.h"
#include "connection/channel/channel_client.h"
#include "connection/presentation/channel_sfu_signal.h"

#include <QPointer>

#include <memory>

namespace quorvel {

class RemoteScreenSession
{
public:
    enum class Kind { sfu, multicast };

    RemoteScreenSession(Kind kind, ChannelClient *channel, QString sessionId);
    ~RemoteScreenSession();

    Kind kind() const { return m_kind; }
    const QString &sessionId() const { return m_sessionId; }
    ChannelClient *channel() const { return m_channel; }
    // The signal over the control channel; made on first use.
    ChannelSfuSignal *makeChannelSignal();
    ChannelSfuSignal *channelSignal() const { return m_channelSignal.get(); }
    void setMedia(std::unique_ptr<RemoteScreenMedia> media) { m_media = std::move(media); }
    RemoteScreenMedia *media() const { return m_media.get(); }
    bool hasVideo() const { return m_media && m_media->hasVideo(); }

    // A received "remote-screen-signal" text, for the channel signal when
    // there is one (a session on the room's own WebSocket drops it).
    void onSignal(const QString &text);
    // "remote-screen-signal" {sessionId, signal} on the channel, when there is one.
    void sendRemoteScreenSignal(const QString &text);
    // "stop-remote-screen" {sessionId} on the channel, when there is one.
    void sendStopRemoteScreen();
    // Stops the media and the signal (no callback of theirs follows); safe
    // to call twice. The objects go with the session.
    void close();

private:
    Kind m_kind;
    QPointer<ChannelClient> m_channel;
    QString m_sessionId;
    std::unique_ptr<ChannelSfuSignal> m_channelSignal;
    std::unique_ptr<RemoteScreenMedia> m_media;
};

} // namespace quorvel
