// Remote screen: asking the receiver for its screen, its answers, opening the
// matching session (SFU room or multicast stream), routing the SFU
// signalling to it, and ending it.
#include "connection/presentation/present_controller.h"

#include "base/logging.h"
#include "connection/presentation/present_controller_detail.h"
#include "connection/presentation/remote_screen_session.h"

#include <QHostAddress>
#include <QTimer>
#include <QUrl>

#include <cctype>
#include <limits>

namespace quorvel {

using namespace presentation_detail;

namespace {

const QString kToastRejected = QStringLiteral("toast_enable_remote_screen");
const QString kToastConnectError = QStringLiteral("remote_screen_connect_error");

// Hexadecimal text of exactly `bytes` bytes; none otherwise.
std::optional<QByteArray> hexBytes(const std::string &text, int bytes)
{
    // The length must match exactly: 16 bytes need 32 digits, so 31 or 33 are refused.
    if (int(text.size()) != bytes * 2)
        return std::nullopt;
    // Each character is checked because QByteArray::fromHex() skips invalid ones, which would give
    // a shorter result instead of an error. The cast to unsigned char is needed as isxdigit() is
    // undefined for negative values.
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(QByteArray::fromStdString(text));
}

// Both ends are included. The comparison is made in 64 bits, so an oversized value from a message
// is caught before it is narrowed.
bool inRange(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

} // namespace

bool PresentController::remoteScreenHasVideo() const { return m_remoteScreen && m_remoteScreen->hasVideo(); }

// Empty while no remote screen exists.
QString PresentController::remoteScreenKind() const
{
    if (!m_remoteScreen)
        return {};
    return m_remoteScreen->kind() == RemoteScreenSession::Kind::multicast ? QStringLiteral("multicast")
                                                                          : QStringLiteral("sfu");
}

// Each request gets a fresh session id.
void PresentController::startRemoteScreen() { sendStartRemoteScreen(m_env.newUuid()); }

void PresentController::sendStartRemoteScreen(const QString &sessionId)
{
    send(StartRemoteScreenMessage(sessionId.toStdString()));
}

// Second stage of handleMessage() for the remote-screen types. Errors thrown here pass up through
// it to the guard in onChannelMessage().
void PresentController::handleRemoteScreenMessage(const ChannelMessage &message)
{
    switch (message.type()) {
    case ChannelMessageType::remoteScreenStatus:
        onRemoteScreenStatus(*message.as<RemoteScreenStatusMessage>());
        break;
    case ChannelMessageType::remoteScreenInfo:
        openSfuRemoteScreen(*message.as<RemoteScreenInfoMessage>());
        break;
    case ChannelMessageType::multicastInfo:
        onMulticastInfo(*message.as<MulticastInfoMessage>());
        break;
    case ChannelMessageType::remoteScreenSignal: {
        const auto &signal = *message.as<RemoteScreenSignalMessage>();
        if (!signal.signal)
            throw ChannelMessageError("remote-screen-signal without signal");
        // Signalling that arrives with no session open is dropped quietly, but a message without
        // its signal is an error in either case.
        if (m_remoteScreen)
            m_remoteScreen->onSignal(QString::fromStdString(*signal.signal));
        break;
    }
    case ChannelMessageType::inviteRemoteScreen:
        onInviteRemoteScreen();
        break;
    case ChannelMessageType::stopRemoteScreen:
        stopRemoteScreen();
        break;
    default:
        break;
    }
}

// Accepted needs no action, since the session is opened by the remote-screen-info or
// multicast-info message. Rejected goes back to idle and leaves the channel open, whereas kicked
// closes the channel too.
void PresentController::onRemoteScreenStatus(const RemoteScreenStatusMessage &message)
{
    if (!message.status)
        return;
    switch (*message.status) {
    case RemoteScreenStatus::accepted:
        break;
    case RemoteScreenStatus::rejected:
        stopSharingTimer();
        Q_EMIT remoteScreenToast(kToastRejected);
        views().toIdle();
        break;
    case RemoteScreenStatus::kicked:
        closeRemoteScreen();
        break;
    }
}

void PresentController::onInviteRemoteScreen()
{
    views().toModeratorShare();
    startRemoteScreen();
}

// The raw session pointer is only compared, not dereferenced, so it may outlive its session. If
// session A was dropped and B is now open, a late error from A does not match B and B keeps
// running.
RemoteScreenCallbacks PresentController::remoteScreenCallbacks(RemoteScreenSession *session)
{
    QPointer<PresentController> self(this);
    RemoteScreenCallbacks callbacks;
    // A callback of a session that is no longer current does nothing.
    callbacks.onChanged = [self, session] {
        if (self && self->m_remoteScreen.get() == session)
            Q_EMIT self->changed();
    };
    callbacks.onError = [self, session](const QString &why) {
        if (self && self->m_remoteScreen.get() == session)
            self->onRemoteScreenError(why);
    };
    return callbacks;
}

// The room and its id are checked before the running session is dropped, so an incomplete message
// leaves that session as it was. From then on failures go through onRemoteScreenError(), which
// closes the channel as well.
void PresentController::openSfuRemoteScreen(const RemoteScreenInfoMessage &message)
{
    if (!message.ionSfuRoom)
        throw ChannelMessageError("remote-screen-info without ionSfuRoom");
    const IonSfuRoom &room = *message.ionSfuRoom;
    if (!room.roomId)
        throw ChannelMessageError("remote-screen-info without roomId");
    const QString sessionId = message.sessionId ? QString::fromStdString(*message.sessionId) : m_env.newUuid();
    dropRemoteScreen();
    appLogger().info(QStringLiteral("Remote screen: SFU room for session ") + sessionId);

    SfuRoomSpec spec;
    spec.sessionId = sessionId;
    spec.roomId = QString::fromStdString(*room.roomId);
    if (room.iceServers)
        spec.iceServers = rtcIceServersOf(*room.iceServers);
    // A missing flag counts as false, so the room must then bring its own signalling address.
    const bool overChannel = room.signalOverChannel.value_or(false);
    if (!overChannel) {
        const QUrl url(QString::fromStdString(room.url.value_or(std::string())), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
            appLogger().warning(QStringLiteral("Remote screen: the room's signalling address is not ws or wss"));
            onRemoteScreenError(QStringLiteral("bad signalling address"));
            return;
        }
        spec.signalUrl = url.toString();
    }
    // Stored before it connects: the join reply may come over the channel
    // while the session is still being opened.
    m_remoteScreen = std::make_unique<RemoteScreenSession>(RemoteScreenSession::Kind::sfu, m_channel, sessionId);
    // The raw pointer identifies this session after the open call below, during which
    // m_remoteScreen may be emptied.
    RemoteScreenSession *session = m_remoteScreen.get();
    Q_EMIT changed();
    if (!m_env.remoteScreens) {
        onRemoteScreenError(QStringLiteral("no remote-screen media"));
        return;
    }
    // Null means that the media has to use spec.signalUrl, which was left empty in the other case.
    SfuSignal *signal = overChannel ? session->makeChannelSignal() : nullptr;
    std::unique_ptr<RemoteScreenMedia> media = m_env.remoteScreens->openSfu(spec, signal, remoteScreenCallbacks(session));
    // An error callback inside openSfu() runs closeRemoteScreen() and empties the member. Testing
    // identity before the media keeps that failure from being reported twice, and any media
    // returned is destroyed on leaving.
    if (m_remoteScreen.get() != session)
        return; // failed while opening
    if (!media) {
        onRemoteScreenError(QStringLiteral("the SFU session could not be made"));
        return;
    }
    session->setMedia(std::move(media));
    Q_EMIT changed();
}

// Unlike the SFU case, the old session is dropped before the new values are checked, so a refused
// message also ends the remote screen that was showing.
void PresentController::onMulticastInfo(const MulticastInfoMessage &message)
{
    dropRemoteScreen();
    const QString sessionId = QString::fromStdString(message.sessionId);
    m_remoteScreen = std::make_unique<RemoteScreenSession>(RemoteScreenSession::Kind::multicast, m_channel, sessionId);
    RemoteScreenSession *session = m_remoteScreen.get();
    Q_EMIT changed();

    MulticastSpec spec;
    spec.sessionId = sessionId;
    spec.ip = QString::fromStdString(message.ip);
    const QHostAddress group(spec.ip);
    const auto key = hexBytes(message.keyHex, 16);
    const auto salt = hexBytes(message.saltHex, 14);
    constexpr int64_t u32 = std::numeric_limits<quint32>::max();
    // The checks form a chain, so the first failure names the fault. Video port 0 is refused while
    // audio port 0 is accepted. The key needs 32 hexadecimal digits and the salt 28.
    QString fault;
    if (group.isNull() || !group.isMulticast())
        fault = QStringLiteral("the address is not a multicast group");
    else if (!inRange(message.videoPort, 1, 65535) || !inRange(message.audioPort, 0, 65535))
        fault = QStringLiteral("a port is out of range");
    else if (!inRange(message.ssrc, 0, u32) || !inRange(message.videoRoc, 0, u32) || !inRange(message.audioRoc, 0, u32))
        fault = QStringLiteral("ssrc or roc out of range");
    else if (!key || !salt)
        fault = QStringLiteral("the key or salt is not 16 or 14 bytes of hexadecimal");
    if (!fault.isEmpty()) {
        appLogger().warning(QStringLiteral("Remote screen: multicast-info refused: ") + fault);
        onRemoteScreenError(fault);
        return;
    }
    // The range checks above ensure that these narrowing casts keep their values; without them a
    // port or counter could be cut to a different number. The key and salt are dereferenced only
    // after both were found present.
    spec.videoPort = int(message.videoPort);
    spec.audioPort = int(message.audioPort);
    spec.ssrc = quint32(message.ssrc);
    spec.key = *key;
    spec.salt = *salt;
    spec.videoRoc = quint32(message.videoRoc);
    spec.audioRoc = quint32(message.audioRoc);
    if (!m_env.remoteScreens) {
        onRemoteScreenError(QStringLiteral("no remote-screen media"));
        return;
    }
    std::unique_ptr<RemoteScreenMedia> media = m_env.remoteScreens->startMulticast(spec, remoteScreenCallbacks(session));
    // As with the SFU room, a callback during the start may already have closed this session and
    // shown the toast.
    if (m_remoteScreen.get() != session)
        return;
    if (!media) {
        onRemoteScreenError(QStringLiteral("the multicast stream could not be started"));
        return;
    }
    session->setMedia(std::move(media));
    Q_EMIT changed();
}

void PresentController::dropRemoteScreen()
{
    if (!m_remoteScreen)
        return;
    // Moving the session out empties the member first, so callbacks raised by close() no longer
    // match the current session and do nothing.
    std::unique_ptr<RemoteScreenSession> session = std::move(m_remoteScreen);
    session->close();
    // A media callback may be on the stack: the objects go a moment later.
    QTimer::singleShot(0, [owned = std::shared_ptr<RemoteScreenSession>(std::move(session))] {});
    Q_EMIT changed();
}

// The stop is sent through the session, so it must go before the drop. The channel stays open,
// which lets a moderated participant return to waiting. Without a session nothing is sent and the
// view does not change.
void PresentController::stopRemoteScreen()
{
    if (m_remoteScreen) {
        m_remoteScreen->sendStopRemoteScreen();
        dropRemoteScreen();
        if (m_moderatorMode)
            views().toModeratorWait();
    }
}

// Full shutdown, in contrast to stopRemoteScreen(). The session is closed before the channel it
// was built with, and the idle view comes last.
void PresentController::closeRemoteScreen()
{
    dropRemoteScreen();
    closeChannel();
    stopSharingTimer();
    views().toIdle();
}

// This destroys the current session's place in the controller, so the opening methods return
// straight after calling it.
void PresentController::onRemoteScreenError(const QString &why)
{
    appLogger().warning(QStringLiteral("Remote screen failed: ") + why);
    Q_EMIT remoteScreenToast(kToastConnectError);
    closeRemoteScreen();
}

} // namespace quorvel
