#pragma once
// One logical control channel to one receiver.
//
// Usage:
//   auto *client = new ChannelClient(clientId, QUrl("wss://10.1.2.3:5100"),
//       [](const QString &url, bool reconnect) {
//           return ChannelSocket::create(ChannelSocketKind::direct, url, reconnect);
//       });
//   client->states().listen([](ChannelState s) { ... });
//   client->messages().listen([](const ChannelMessagePtr &m) { ... });
//   client->connect(displayCode, password);
//   ...
//   JoinDisplayMessage join; join.clientId = ...; client->send(join);
//   client->close();
//
// The channel outlives its WebSocket: when the socket drops it opens a new
// one (signed anew, carrying the reconnection token the receiver gave in
// "channel-connected") and resumes with sequence numbers, acknowledgements
// and resends, so every sequenced message is delivered once and in order in
// both directions.
//
// states: every state change (initialized -> connecting -> connected ->
// connecting ... -> closed); messages: the received sequenced messages in
// order. A new listener first receives the last 10 of each. Both streams end
// when the channel closes through a failure, a heartbeat time-out or the
// receiver's "channel-closed"; a close() from this side emits no closed state
// and leaves them open until the connection ends.
//
// A reconnect that the receiver answers as a new client (its
// "channel-connected" acknowledges less than it had already acknowledged)
// cannot resume: the receiver lost the session, so the channel closes with
// sessionNotResumed() true instead of carrying on with messages that would
// all be dropped as already seen.
//
// Failures never reach callers as exceptions: they end as closeReason().
// Everything runs on the thread that owns the client (the UI thread).

#include "common/channel_message.h"
#include "connection/channel/channel_socket.h"
#include "connection/channel/channel_timing.h"
#include "connection/channel/message_sequencer.h"
#include "connection/channel/replay_stream.h"
#include "connection/channel/request_signing.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QTimer;

namespace quorvel {

enum class ChannelState { initialized, connecting, connected, closed };
QString channelStateName(ChannelState state);

// The abstract base under which the connector hands clients around.
class ControlChannel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ControlChannel() override = default;
};

class ChannelClient : public ControlChannel
{
    Q_OBJECT
public:
    using SocketFactory = std::function<ChannelSocket *(const QString &url, bool reconnect)>;
    // Milliseconds of a monotonic clock.
    using MonotonicClock = std::function<qint64()>;
    using WallTime = std::function<WallClock::time_point()>;

    ChannelClient(QString clientId, QUrl baseUri, SocketFactory socketFactory,
                  QObject *parent = nullptr);
    ~ChannelClient() override;

    // Query {clientId, displayCode, token ("" when none)}; opens the first socket.
    void connect(const QString &displayCode, const std::optional<QString> &token);
    // As connect(), with extra query parameters after the three, then the base
    // URI's own query parameters.
    void connectWithParams(const QString &displayCode, const std::optional<QString> &token,
                           const QueryParams &extra);
    // Through a cloud tunnel: role=client, instanceIndex and groupId as well.
    void connectTunnel(qint64 instanceIndex, qint64 groupId, const std::optional<QString> &token,
                       const QString &displayCode);

    // Sends a sequenced message (a copy is stamped and kept until the
    // receiver acknowledges it). Returns its number; nothing when closed.
    std::optional<int64_t> send(const ChannelMessage &message);

    // Closes from this side (default reason: close, no text).
    void close(std::optional<CloseReason> reason = std::nullopt);

    ChannelState state() const { return m_state; }
    const std::optional<CloseReason> &closeReason() const { return m_closeReason; }
    ReplayStream<ChannelState> &states() { return m_states; }
    ReplayStream<ChannelMessagePtr> &messages() { return m_messages; }

    const QString &clientId() const { return m_clientId; }
    const QUrl &baseUri() const { return m_baseUri; }
    const QueryParams &query() const { return m_query; }
    Millis heartbeatDeadline() const { return m_heartbeatDeadline; }
    const MessageSequencer &sequencer() const { return m_sequencer; }
    ChannelSocket *socket() const { return m_socket; }
    // The channel closed because a reconnect was answered as a new client.
    bool sessionNotResumed() const { return m_sessionNotResumed; }

    // Injection points for tests and embedders.
    void setMonotonicClock(MonotonicClock clock);
    void setWallTime(WallTime wallTime) { m_wallTime = std::move(wallTime); }
    void setWatchdogPeriod(Millis period) { m_watchdogPeriod = period; }

Q_SIGNALS:
    // Mirrors of the streams for QObject users.
    void stateChanged(quorvel::ChannelState state);
    void closed();

private:
    void openSocket(bool reconnect);
    void onSocketConnected();
    void onSocketMessage(const ChannelJson &object);
    void onSocketDisconnected();
    void onSocketError(const ChannelSocketError &error);
    void handleControlMessage(const ChannelMessage &message);
    void writeDirect(const ChannelMessage &message);
    void setState(ChannelState state);
    void closeSocket();
    void closeWithReason(const CloseReason &reason);
    void startHeartbeatWatchdog();
    void stopHeartbeatWatchdog();
    void onWatchdogTick();
    // Whether the message shows that the receiver answered this reconnect as
    // a new client.
    bool answeredAsNewClient(const ChannelMessage &message) const;

    QPointer<ChannelSocket> m_socket;
    QString m_clientId;
    QUrl m_baseUri;
    QueryParams m_query;
    MessageSequencer m_sequencer;
    ChannelState m_state = ChannelState::initialized;
    ReplayStream<ChannelState> m_states;
    ReplayStream<ChannelMessagePtr> m_messages;
    std::optional<CloseReason> m_closeReason;
    Millis m_watchdogPeriod{ChannelTiming{}.watchdogPeriod};
    QTimer *m_watchdog = nullptr;
    MonotonicClock m_clock;
    WallTime m_wallTime;
    qint64 m_lastReceived = 0;
    Millis m_heartbeatDeadline{ChannelTiming{}.deadline()};
    SocketFactory m_socketFactory;
    // A "channel-connected" came on an earlier socket of this channel.
    bool m_connectedBefore = false;
    // The highest acknowledgement the receiver has given.
    int64_t m_peerAck = 0;
    bool m_sessionNotResumed = false;
};

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::ChannelState)
