// The remote-screen flow: requests, the receiver's answers, the SFU room and
// multicast descriptions with their checks, the session's media and its end.
#include "connection/presentation/remote_screen_flow.h"

#include "base/logging.h"
#include "connection/presentation/present_controller_environment.h"

#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cctype>
#include <limits>

namespace quorvel {

namespace {

const QString kToastRejected = QStringLiteral("toast_enable_remote_screen");
const QString kToastConnectError = QStringLiteral("remote_screen_connect_error");

// Hexadecimal text of exactly `bytes` bytes; none otherwise.
std::optional<QByteArray> hexBytes(const std::string &text, int bytes)
{
    // Two digits make one byte, so 16 bytes need exactly 32 characters; 31 or 33 are refused.
    if (int(text.size()) != bytes * 2)
        return std::nullopt;
    // fromHex skips characters that are not hexadecimal, so without this check a bad text of the
    // right length would give too few bytes. The cast is needed because isxdigit is undefined for
    // a negative char.
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(QByteArray::fromStdString(text));
}

bool inRange(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

// Why the multicast description cannot be used; empty when it can.
QString multicastFault(const MulticastInfoMessage &message)
{
    const QHostAddress group(QString::fromStdString(message.ip));
    constexpr int64_t u32 = std::numeric_limits<quint32>::max();
    if (group.isNull() || !group.isMulticast())
        return QStringLiteral("the address is not a multicast group");
    // Audio port 0 passes, video port 0 does not.
    if (!inRange(message.videoPort, 1, 65535) || !inRange(message.audioPort, 0, 65535))
        return QStringLiteral("a port is out of range");
    // onMulticastInfo narrows these to quint32, which keeps the value only within this range:
    // 4294967296 would become 0 there.
    if (!inRange(message.ssrc, 0, u32) || !inRange(message.videoRoc, 0, u32) || !inRange(message.audioRoc, 0, u32))
        return QStringLiteral("ssrc or roc out of range");
    if (!hexBytes(message.keyHex, 16) || !hexBytes(message.saltHex, 14))
        return QStringLiteral("the key or salt is not 16 or 14 bytes of hexadecimal");
    return {};
}

} // namespace

RemoteScreenFlow::RemoteScreenFlow(const PresentControllerEnvironment &env, Hooks hooks, QObject *parent)
    : QObject(parent), m_env(env), m_hooks(std::move(hooks))
{
}

RemoteScreenFlow::~RemoteScreenFlow()
{
    // Moved out before it closes, so a callback fired by close() finds no current session and
    // emits nothing from a flow that is being destroyed.
    if (std::unique_ptr<RemoteScreenSession> session = std::move(m_session))
        session->close();
}

QString RemoteScreenFlow::kindText() const
{
    if (!m_session)
        return {};
    return m_session->kind() == RemoteScreenSession::Kind::multicast ? QStringLiteral("multicast")
                                                                     : QStringLiteral("sfu");
}

void RemoteScreenFlow::start() { sendStart(m_env.newUuid()); }

void RemoteScreenFlow::sendStart(const QString &sessionId)
{
    // Without a channel the request is dropped and the caller is not told.
    if (ChannelClient *channel = m_hooks.channel())
        channel->send(StartRemoteScreenMessage(sessionId.toStdString()));
}

void RemoteScreenFlow::onStatus(const RemoteScreenStatusMessage &message)
{
    // A message without a status is ignored, whereas onSignal throws when its signal is missing.
    if (!message.status)
        return;
    switch (*message.status) {
    // No session is opened yet: that happens when onRoomInfo or onMulticastInfo gets the
    // description of the stream.
    case RemoteScreenStatus::accepted:
        break;
    case RemoteScreenStatus::rejected:
        m_hooks.stopSharingTime();
        Q_EMIT toast(kToastRejected);
        m_hooks.views().toIdle();
        break;
    case RemoteScreenStatus::kicked:
        m_hooks.closeReception();
        break;
    }
}

void RemoteScreenFlow::onSignal(const RemoteScreenSignalMessage &message)
{
    if (!message.signal)
        throw ChannelMessageError("remote-screen-signal without signal");
    // A text that comes when no session is current is dropped.
    if (m_session)
        m_session->onSignal(QString::fromStdString(*message.signal));
}

void RemoteScreenFlow::onInvite()
{
    m_hooks.views().toModeratorShare();
    start();
}

RemoteScreenCallbacks RemoteScreenFlow::callbacks(RemoteScreenSession *session)
{
    // Two guards: the QPointer covers a callback that outlives the flow, and the comparison covers
    // one from a replaced session. The captured session pointer is only compared, never
    // dereferenced, since that object may already be gone.
    QPointer<RemoteScreenFlow> self(this);
    RemoteScreenCallbacks callbacks;
    // A callback of a session that is no longer current does nothing.
    callbacks.onChanged = [self, session] {
        if (self && self->m_session.get() == session)
            Q_EMIT self->changed();
    };
    callbacks.onError = [self, session](const QString &why) {
        if (self && self->m_session.get() == session)
            self->fail(why);
    };
    return callbacks;
}

RemoteScreenSession *RemoteScreenFlow::begin(RemoteScreenSession::Kind kind, const QString &sessionId)
{
    // The earlier session must be closed before m_session is overwritten; plain assignment would
    // destroy it at once, possibly beneath one of its own callbacks.
    drop();
    // Stored before it connects: the join reply may come over the channel
    // while the session is still being opened.
    m_session = std::make_unique<RemoteScreenSession>(kind, m_hooks.channel(), sessionId);
    Q_EMIT changed();
    return m_session.get();
}

void RemoteScreenFlow::attach(RemoteScreenSession *session, std::unique_ptr<RemoteScreenMedia> media,
                              const QString &failure)
{
    // onError may run inside the opening call, before it returns here. The session is then no
    // longer current, and the media just returned is destroyed with this parameter instead of
    // being attached.
    if (m_session.get() != session)
        return; // failed while opening
    if (!media) {
        fail(failure);
        return;
    }
    session->setMedia(std::move(media));
    Q_EMIT changed();
}

void RemoteScreenFlow::onRoomInfo(const RemoteScreenInfoMessage &message)
{
    if (!message.ionSfuRoom)
        throw ChannelMessageError("remote-screen-info without ionSfuRoom");
    const IonSfuRoom &room = *message.ionSfuRoom;
    if (!room.roomId)
        throw ChannelMessageError("remote-screen-info without roomId");
    // Without an identifier from the receiver a fresh one is made, so later signal and stop
    // messages still carry one.
    const QString sessionId = message.sessionId ? QString::fromStdString(*message.sessionId) : m_env.newUuid();
    // The earlier session ends before the address is checked, so a refused room leaves nothing
    // running. The throws above come sooner and leave that session untouched. The drop inside
    // begin() then finds nothing to do.
    drop();
    appLogger().info(QStringLiteral("Remote screen: SFU room for session ") + sessionId);

    SfuRoomSpec spec;
    spec.sessionId = sessionId;
    spec.roomId = QString::fromStdString(*room.roomId);
    if (room.iceServers)
        spec.iceServers = rtcIceServersOf(*room.iceServers);
    // A missing flag counts as false, so the room must then bring a usable address of its own.
    const bool overChannel = room.signalOverChannel.value_or(false);
    if (!overChannel) {
        // A missing address becomes an empty text, which is not a valid QUrl and is refused below.
        // The scheme is compared in lower case, so WSS passes while https fails.
        const QUrl url(QString::fromStdString(room.url.value_or(std::string())), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
            appLogger().warning(QStringLiteral("Remote screen: the room's signalling address is not ws or wss"));
            fail(QStringLiteral("bad signalling address"));
            return;
        }
        spec.signalUrl = url.toString();
    }
    // The session has to be current before the media opens: the callbacks compare against
    // m_session and would otherwise ignore an early error.
    RemoteScreenSession *session = begin(RemoteScreenSession::Kind::sfu, sessionId);
    if (!m_env.remoteScreens) {
        fail(QStringLiteral("no remote-screen media"));
        return;
    }
    // Made before opening because the media is given a pointer to it; the session keeps ownership.
    // Null means the signalling goes to spec.signalUrl instead.
    SfuSignal *signal = overChannel ? session->makeChannelSignal() : nullptr;
    attach(session, m_env.remoteScreens->openSfu(spec, signal, callbacks(session)),
           QStringLiteral("the SFU session could not be made"));
}

void RemoteScreenFlow::onMulticastInfo(const MulticastInfoMessage &message)
{
    // Begun before the checks, so a faulty description also ends the earlier session.
    RemoteScreenSession *session = begin(RemoteScreenSession::Kind::multicast, QString::fromStdString(message.sessionId));
    const QString fault = multicastFault(message);
    if (!fault.isEmpty()) {
        appLogger().warning(QStringLiteral("Remote screen: multicast-info refused: ") + fault);
        fail(fault);
        return;
    }
    MulticastSpec spec;
    spec.sessionId = session->sessionId();
    spec.ip = QString::fromStdString(message.ip);
    spec.videoPort = int(message.videoPort);
    spec.audioPort = int(message.audioPort);
    spec.ssrc = quint32(message.ssrc);
    // Dereferencing is sound only because multicastFault has already parsed both texts with the
    // same lengths; keep the two places in step.
    spec.key = *hexBytes(message.keyHex, 16);
    spec.salt = *hexBytes(message.saltHex, 14);
    spec.videoRoc = quint32(message.videoRoc);
    spec.audioRoc = quint32(message.audioRoc);
    if (!m_env.remoteScreens) {
        fail(QStringLiteral("no remote-screen media"));
        return;
    }
    attach(session, m_env.remoteScreens->startMulticast(spec, callbacks(session)),
           QStringLiteral("the multicast stream could not be started"));
}

void RemoteScreenFlow::drop()
{
    if (!m_session)
        return;
    // m_session is empty before close() runs, so callbacks during the close are ignored and a
    // nested drop() returns at once. The shared_ptr makes the lambda copyable; the session is
    // destroyed when the timer's functor is released.
    std::unique_ptr<RemoteScreenSession> session = std::move(m_session);
    session->close();
    // A media callback may be on the stack: the objects go a moment later.
    QTimer::singleShot(0, [owned = std::shared_ptr<RemoteScreenSession>(std::move(session))] {});
    Q_EMIT changed();
}

void RemoteScreenFlow::stop()
{
    if (!m_session)
        return;
    // Sent first, because drop() clears m_session and the identifier goes with it.
    m_session->sendStopRemoteScreen();
    drop();
    if (m_hooks.moderatorMode())
        m_hooks.views().toModeratorWait();
}

void RemoteScreenFlow::fail(const QString &why)
{
    // The reason goes only to the log; the toast carries the same code for every failure.
    appLogger().warning(QStringLiteral("Remote screen failed: ") + why);
    Q_EMIT toast(kToastConnectError);
    m_hooks.closeReception();
}

} // namespace quorvel
