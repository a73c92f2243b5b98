#pragma once
// The SFU side of a remote screen, for tests and people: two webrtcbin peers.
// It answers the sender's "join" (its publisher offer, transport 0), then
// offers the subscriber side (transport 1) with a test picture (colour bars), a
// test tone (unless left out), an
// "ion-sfu" channel and a channel labelled with the remote-screen session's
// id, and applies the sender's "answer". Candidates trickle with their
// transport index both ways. Texts travel through sendText/onText (the
// control channel's "remote-screen-signal") or on its own WebSocket server.
// Binary messages on the session's channel (either side's) are read as the
// sender's touch and key events and reported one line each.
// Fault switches: an error object, a text that is not JSON, a closed socket,
// a join left unanswered. Own JSON handling; no sender code.

#include <QHostAddress>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

class QWebSocket;
class QWebSocketServer;

namespace quorvel::receiver {

class SfuDouble : public QObject
{
    Q_OBJECT
public:
    struct Options {
        // The label of the subscriber's second channel (the session id).
        QString channelLabel;
        QSize videoSize{1280, 720};
        // When not empty, ICE gathers host candidates on these addresses only.
        QStringList iceLocalAddresses;
        // The test tone beside the colour bars (Opus); 0: no sound.
        int toneHz = 880;
    };

    explicit SfuDouble(Options options, QObject *parent = nullptr);
    ~SfuDouble() override;

    // Its own signalling: a ws server; url() is "ws://address:port/ws".
    bool listen(const QHostAddress &address, quint16 port = 0);
    QString url() const;

    // Texts out (when not on its own WebSocket).
    std::function<void(const QString &text)> sendText;
    // One text in.
    void onText(const QString &text);

    // ---- faults ----
    void sendError(int code, const QString &message);
    void sendGarbage();
    // Closes its WebSocket connections.
    void closeSockets();
    void setIgnoreJoin(bool ignore) { m_ignoreJoin = ignore; }
    // Stops the peers (the sender's stop).
    void stop();

    // ---- inspection ----
    QStringList received() const { return m_received; }
    int joins() const { return m_joins; }
    QString joinedRoom() const { return m_room; }
    bool subscriberConnected() const;
    // The touch and key events received, one line each ("touch START id=0
    // x=0.5000 y=0.2500", "key pressed=1 usb=0x00070004").
    QStringList touchEvents() const { return m_touchEvents; }

Q_SIGNALS:
    void textReceived(const QString &text);
    void touchEventReceived(const QString &line);

private:
    struct Engine;
    void send(const nlohmann::ordered_json &object);
    void handle(const nlohmann::ordered_json &object);
    void onJoin(const nlohmann::ordered_json &object);
    void startSubscriber();
    void onChannelData(const QString &label, const QByteArray &bytes);

    Options m_options;
    std::shared_ptr<Engine> m_engine;
    QWebSocketServer *m_server = nullptr;
    QList<QWebSocket *> m_sockets;
    QStringList m_received;
    QStringList m_touchEvents;
    QString m_room;
    int m_joins = 0;
    bool m_ignoreJoin = false;
    friend struct Engine;
};

} // namespace quorvel::receiver
