/*
 * Ties one session's media to the control channel. Outgoing signalling texts are wrapped with the
 * session identifier and sent, and incoming ones go to the channel signal, which exists only after
 * makeChannelSignal.
 */
#include "connection/presentation/remote_screen_session.h"

namespace quorvel {

RemoteScreenSession::RemoteScreenSession(Kind kind, ChannelClient *channel, QString sessionId)
    : m_kind(kind), m_channel(channel), m_sessionId(std::move(sessionId))
{
}

RemoteScreenSession::~RemoteScreenSession()
{
    // Both are stopped before either is freed, and the media is freed while the channel signal
    // still exists.
    close();
    m_media.reset();
}

ChannelSfuSignal *RemoteScreenSession::makeChannelSignal()
{
    // Capturing this is sound because the session owns the signal.
    if (!m_channelSignal)
        m_channelSignal = std::make_unique<ChannelSfuSignal>([this](const QString &text) { sendRemoteScreenSignal(text); });
    return m_channelSignal.get();
}

void RemoteScreenSession::onSignal(const QString &text)
{
    if (m_channelSignal)
        m_channelSignal->onMessage(text);
}

void RemoteScreenSession::sendRemoteScreenSignal(const QString &text)
{
    // The QPointer turns null when the channel is destroyed, so late texts are dropped.
    if (!m_channel)
        return;
    RemoteScreenSignalMessage message;
    message.sessionId = m_sessionId.toStdString();
    message.signal = text.toStdString();
    m_channel->send(message);
}

void RemoteScreenSession::sendStopRemoteScreen()
{
    if (m_channel)
        m_channel->send(StopRemoteScreenMessage(m_sessionId.toStdString()));
}

void RemoteScreenSession::close()
{
    // The media goes first: it holds the channel signal.
    if (m_media)
        m_media->close();
    if (m_channelSignal)
        m_channelSignal->close();
}

} // namespace quorvel
