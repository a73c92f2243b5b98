#pragma once
// The receiver's side of a remote screen, on top of a ControlServer: it
// answers "start-remote-screen" by its mode (refuse; or accept and describe
// an SFU room signalled over the channel or on the SFU double's own
// WebSocket; or accept and describe its SRTP multicast stream), carries
// "remote-screen-signal" texts to and from the SFU double, and ends the
// session on the sender's "stop-remote-screen". Commands let a test or a
// person stop or kick the sender, or describe the multicast stream (with a
// wrong key too).

#include "receiver/control_server.h"
#include "receiver/media/multicast_sender.h"
#include "receiver/media/sfu_double.h"

#include <QObject>

#include <memory>

namespace quorvel::receiver {

enum class RemoteScreenMode { none, reject, sfuChannel, sfuWebSocket, multicast };

struct RemoteScreenScenarioConfig {
    RemoteScreenMode mode = RemoteScreenMode::none;
    // The SFU double's WebSocket listens here (sfuWebSocket).
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    QSize videoSize{1280, 720};
    QStringList iceLocalAddresses;
    // The multicast stream's interface (empty: the route's).
    QString multicastInterface;
    // Without the SFU double the room is described and nothing answers its
    // texts (a test plays the SFU).
    bool sfuDouble = true;
    // The test tone beside the picture (SFU double and multicast); 0: no sound.
    int toneHz = 880;
};

class RemoteScreenScenario : public QObject
{
    Q_OBJECT
public:
    // Takes over the server's onMessage (calling an earlier handler first).
    RemoteScreenScenario(ControlServer &server, RemoteScreenScenarioConfig config, QObject *parent = nullptr);
    ~RemoteScreenScenario() override;

    RemoteScreenScenarioConfig &config() { return m_config; }

    // "stop-remote-screen" for the current session.
    bool stopRemoteScreen(const QString &clientId);
    // "remote-screen-status" kicked.
    bool kick(const QString &clientId);
    // Starts the multicast stream (when not running) and sends
    // "multicast-info"; with wrongKey the key sent is not the stream's.
    bool sendMulticastInfo(const QString &clientId, bool wrongKey = false);

    SfuDouble *sfu() const { return m_sfu.get(); }
    MulticastSender *multicast() const { return m_multicast.get(); }
    QString sessionId() const { return m_sessionId; }
    QStringList requestIds() const { return m_requestIds; }
    // Session ids of the "stop-remote-screen" messages the sender sent.
    QStringList stopsReceived() const { return m_stops; }

Q_SIGNALS:
    void requested(const QString &clientId, const QString &requestId);
    void stopped(const QString &clientId, const QString &sessionId);
    // A touch or key event on the SFU double's session channel, as one line.
    void sfuTouchEvent(const QString &line);

private:
    void onMessage(const QString &clientId, const Json &message);
    void startSfu(const QString &clientId);
    void endSession();

    ControlServer &m_server;
    RemoteScreenScenarioConfig m_config;
    std::unique_ptr<SfuDouble> m_sfu;
    std::unique_ptr<MulticastSender> m_multicast;
    QString m_sessionId;
    QStringList m_requestIds;
    QStringList m_stops;
    int m_sessions = 0;
};

} // namespace quorvel::receiver
