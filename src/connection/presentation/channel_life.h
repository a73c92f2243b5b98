#pragma once
// The control channel's life for the presentation: a connect (the candidate
// race and the tunnel, through ChannelConnector) or a quick connect (straight
// to a listed receiver, through DirectChannelClient), the winning channel's
// states, the reconnect deadline while the channel comes back, the connect
// error of a failed attempt, and closing. A new attempt and every close
// abandon an attempt still in flight, so there are never two channels.
//
// It owns the channel and everything about it; what a channel's events mean
// for the presentation (its end, a cast failure, the receiver's messages) it
// hands to the hooks the controller gives it.

#include "common/session_types.h"
#include "common/view_state.h"
#include "connection/channel/channel_connector.h"
#include "connection/discovery/receiver_device.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QTimer;

namespace quorvel {

class DirectChannelClient;
class EventTracker;
struct PresentControllerEnvironment;

enum class ChannelConnectError {
    instanceNotFound,
    invalidOtp,
    authenticationRequired,
    networkError,
    invalidDisplayCode,
    rateLimitExceeded,
    unknownError,
};
QString channelConnectErrorName(ChannelConnectError error);
ChannelConnectError channelConnectErrorOf(ChannelConnectorError error);

class ChannelLife : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        // The presentation ends (presentEnd); false keeps the page.
        std::function<void(bool fullReset)> endPresentation;
        // The receiver closed the channel because the call failed.
        std::function<void()> castFailed;
        // A sequenced message of the open channel, with the display code it
        // was opened with (empty after a quick connect).
        std::function<void(const ChannelMessage &message, const QString &displayCode)> message;
        // Whether the current call's peer connection was ever connected (then
        // no reconnect deadline runs).
        std::function<bool()> peerWasConnected;
        // An attempt begins with the page state it writes from now on.
        std::function<void(ViewStateNotifier *views)> useViews;
    };

    ChannelLife(const PresentControllerEnvironment &env, EventTracker &tracker, Hooks hooks,
                QObject *parent = nullptr);
    ~ChannelLife() override;

    // False (nothing started) when the code is empty or not digits only.
    bool connect(const QString &displayCode, const QString &password, ViewStateNotifier *views,
                 std::function<void(bool)> onResult);
    // False (nothing started) when the device's display code is not digits only.
    bool quickConnect(const std::optional<QString> &password, ViewStateNotifier *views,
                      const ReceiverDevice &device);
    void abandonQuickConnect();
    bool isQuickConnecting() const;
    // Closes the channel and abandons any attempt; the participator id goes.
    void close();

    // On the open channel; the sequence number it was given.
    std::optional<int64_t> send(const ChannelMessage &message);
    void stopReconnectTimer();

    ChannelClient *channel() const { return m_channel; }
    ChannelConnector *connector() const { return m_connector; }
    std::optional<QString> participatorId() const { return m_participatorId; }
    std::optional<DecodedDisplayCode> decodedDisplayCode() const { return m_decodedDisplayCode; }
    std::optional<ChannelConnectError> connectError() const { return m_connectError; }
    void setConnectError(ChannelConnectError error);
    void clearConnectError();
    ChannelReconnectState reconnectState() const { return m_reconnectState; }
    bool isReconnectTimerArmed() const;

Q_SIGNALS:
    void changed();
    void connectFailed(const QString &code);
    // The channel could not come back: the reconnect deadline passed, or the
    // channel closed while reconnecting (a receiver that answered as a new
    // client, or refused the reconnect). The reconnect state reads fail.
    void reconnectFailed();

private:
    // The diagnostic event, the end of any attempt in flight, a new
    // participator id.
    void beginAttempt(const QString &diagnosticEvent, ViewStateNotifier *views);
    FetchTunnelUrl tunnelLookup() const;
    void onOpenFailed(ChannelConnectorError error);
    void onOpened(ChannelClient *client, const QString &displayCode, bool isDirect);
    void onState(ChannelState state);
    void onClosed(const std::optional<CloseReason> &reason);
    void onReconnectTimeout();
    void setReconnectState(ChannelReconnectState state);
    void abandonConnector();
    void dropDirectClient();

    const PresentControllerEnvironment &m_env;
    EventTracker &m_tracker;
    Hooks m_hooks;
    QPointer<ChannelClient> m_channel;
    QPointer<ChannelConnector> m_connector;
    QPointer<DirectChannelClient> m_directClient;
    std::optional<QString> m_participatorId;
    std::optional<DecodedDisplayCode> m_decodedDisplayCode;
    std::optional<ChannelConnectError> m_connectError;
    ChannelReconnectState m_reconnectState = ChannelReconnectState::idle;
    QTimer *m_reconnectTimer = nullptr;
};

} // namespace quorvel
