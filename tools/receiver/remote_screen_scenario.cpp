/*
 * Reacts to the sender's control messages and drives one remote-screen session at a time. A start
 * request is recorded, announced and answered by the configured mode; an accepted one ends the
 * running session, gets a new session id and goes on to startSfu or sendMulticastInfo. Signal
 * texts then pass between the control server and the SFU double until a stop message or the next
 * accepted start. The request id from the sender is used only in the first status reply, while
 * later messages carry m_sessionId.
 */
#include "receiver/remote_screen_scenario.h"

#include <QCoreApplication>

#include <iostream>

namespace quorvel::receiver {

namespace {

std::string textAt(const Json &data, const char *key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

RemoteScreenScenario::RemoteScreenScenario(ControlServer &server, RemoteScreenScenarioConfig config, QObject *parent)
    : QObject(parent), m_server(server), m_config(std::move(config))
{
    // The earlier handler is moved out before the slot is overwritten and lives on inside the new
    // lambda. It may be empty, hence the test before the call.
    auto earlier = std::move(m_server.onMessage);
    m_server.onMessage = [this, earlier](const QString &clientId, const Json &message) {
        if (earlier)
            earlier(clientId, message);
        onMessage(clientId, message);
    };
}

RemoteScreenScenario::~RemoteScreenScenario() { endSession(); }

void RemoteScreenScenario::endSession()
{
    if (m_sfu)
        m_sfu->stop();
    // The SFU double is destroyed and built anew for each session, while the multicast sender is
    // only stopped, so that sendMulticastInfo can start the same object again. m_sessionId keeps
    // its last value.
    m_sfu.reset();
    if (m_multicast)
        m_multicast->stop();
}

void RemoteScreenScenario::onMessage(const QString &clientId, const Json &message)
{
    const std::string action = textAt(message, "action");
    const auto dataIt = message.find("data");
    // A missing or non-object "data" becomes an empty object, so the lookups below give empty
    // strings instead of failing.
    const Json data = dataIt != message.end() && dataIt->is_object() ? *dataIt : Json::object();
    if (action == "start-remote-screen") {
        const QString requestId = QString::fromStdString(textAt(data, "sessionId"));
        m_requestIds << requestId;
        Q_EMIT requested(clientId, requestId);
        // The mode is read after requested was emitted, so a directly connected slot can still
        // change config() for this very request.
        switch (m_config.mode) {
        case RemoteScreenMode::none:
            return;
        case RemoteScreenMode::reject:
            m_server.send(clientId, QStringLiteral("remote-screen-status"),
                          Json{{"sessionId", requestId.toStdString()}, {"status", "rejected"}});
            return;
        default:
            break;
        }
        m_server.send(clientId, QStringLiteral("remote-screen-status"),
                      Json{{"sessionId", requestId.toStdString()}, {"status", "accepted"}});
        endSession();
        // The process id and a running count make the id: the first session of process 4242 is
        // "rs-4242-1".
        m_sessionId = QStringLiteral("rs-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_sessions);
        if (m_config.mode == RemoteScreenMode::multicast)
            sendMulticastInfo(clientId);
        else
            startSfu(clientId);
    } else if (action == "remote-screen-signal") {
        const std::string signal = textAt(data, "signal");
        // Texts that name another session, such as the one before a restart, are dropped, as are
        // texts that arrive while no double exists.
        if (m_sfu && textAt(data, "sessionId") == m_sessionId.toStdString())
            m_sfu->onText(QString::fromStdString(signal));
    } else if (action == "stop-remote-screen") {
        const QString sessionId = QString::fromStdString(textAt(data, "sessionId"));
        m_stops << sessionId;
        std::cout << "Remote screen stopped by " << clientId.toStdString() << ": " << sessionId.toStdString()
                  << std::endl;
        // The session ends before stopped is emitted, so a directly connected slot already finds
        // sfu() null. The received id is recorded and passed on but not compared with m_sessionId.
        endSession();
        Q_EMIT stopped(clientId, sessionId);
    }
}

void RemoteScreenScenario::startSfu(const QString &clientId)
{
    if (!m_config.sfuDouble) {
        m_server.send(clientId, QStringLiteral("remote-screen-info"),
                      Json{{"sessionId", m_sessionId.toStdString()},
                           {"ionSfuRoom", {{"url", nullptr}, {"roomId", "room-1"}, {"signalOverChannel", true}}}});
        return;
    }
    SfuDouble::Options options;
    options.channelLabel = m_sessionId;
    options.videoSize = m_config.videoSize;
    options.toneHz = m_config.toneHz;
    options.iceLocalAddresses = m_config.iceLocalAddresses;
    m_sfu = std::make_unique<SfuDouble>(options);
    connect(m_sfu.get(), &SfuDouble::touchEventReceived, this, &RemoteScreenScenario::sfuTouchEvent);
    Json room{{"url", nullptr}, {"roomId", "room-1"}, {"signalOverChannel", true}};
    if (m_config.mode == RemoteScreenMode::sfuWebSocket) {
        // The server must be listening before url() is put into the room description. When it
        // cannot listen, no "remote-screen-info" is sent.
        if (!m_sfu->listen(m_config.address)) {
            std::cerr << "sfu double: cannot listen" << std::endl;
            return;
        }
        room = Json{{"url", m_sfu->url().toStdString()}, {"roomId", "room-1"}, {"signalOverChannel", false}};
    } else {
        // The lambda holds its own copy of the id, so the double's texts stay tied to the session
        // it was made for even after m_sessionId changes. sendText is set before the info goes
        // out, because the sender may answer that with its join.
        const QString sessionId = m_sessionId;
        m_sfu->sendText = [this, clientId, sessionId](const QString &text) {
            m_server.send(clientId, QStringLiteral("remote-screen-signal"),
                          Json{{"sessionId", sessionId.toStdString()}, {"signal", text.toStdString()}});
        };
    }
    m_server.send(clientId, QStringLiteral("remote-screen-info"),
                  Json{{"sessionId", m_sessionId.toStdString()}, {"ionSfuRoom", room}});
}

bool RemoteScreenScenario::sendMulticastInfo(const QString &clientId, bool wrongKey)
{
    if (!m_multicast) {
        MulticastSender::Options options;
        options.videoSize = m_config.videoSize;
        options.toneHz = m_config.toneHz;
        options.interfaceName = m_config.multicastInterface;
        m_multicast = std::make_unique<MulticastSender>(options);
    }
    // A running stream is reused, so repeated calls describe the same one. If the start fails,
    // nothing is sent.
    if (!m_multicast->running() && !m_multicast->start())
        return false;
    // Only a call made before the first accepted request finds the id empty; otherwise the last
    // session's id is used.
    if (m_sessionId.isEmpty())
        m_sessionId = QStringLiteral("rs-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_sessions);
    QByteArray key = m_multicast->key();
    // XOR with a non-zero value always changes the byte, so the key sent is sure to differ. Only
    // the local copy changes, and the stream keeps its own key.
    if (wrongKey)
        key[0] = char(key[0] ^ 0x5a);
    const auto &o = m_multicast->options();
    return m_server.send(clientId, QStringLiteral("multicast-info"),
                         Json{{"sessionId", m_sessionId.toStdString()},
                              {"ip", o.group.toStdString()},
                              {"videoPort", o.videoPort},
                              {"audioPort", o.audioPort},
                              {"ssrc", o.ssrc},
                              {"keyHex", key.toHex().toStdString()},
                              {"saltHex", m_multicast->salt().toHex().toStdString()},
                              {"videoRoc", 0},
                              {"audioRoc", 0}});
}

bool RemoteScreenScenario::stopRemoteScreen(const QString &clientId)
{
    // This only asks the sender to stop. The double or the multicast stream runs on until the
    // sender's own stop message, the next accepted start or destruction.
    const bool sent = m_server.send(clientId, QStringLiteral("stop-remote-screen"),
                                    Json{{"sessionId", m_sessionId.toStdString()}});
    return sent;
}

bool RemoteScreenScenario::kick(const QString &clientId)
{
    return m_server.send(clientId, QStringLiteral("remote-screen-status"),
                         Json{{"sessionId", m_sessionId.toStdString()}, {"status", "kicked"}});
}

} // namespace quorvel::receiver
