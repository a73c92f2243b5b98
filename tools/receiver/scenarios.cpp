/*
 * Answers a sender's control messages by script. The constructor chains onto the server's message
 * handler, and from there onMessage() turns a join into a rejection, a wait or an admission, and a
 * start into an accept or a reject. Every admission goes through allow(), which adds a new id to
 * the client's list; stopPresent() names the newest one, so it needs an earlier admission. The
 * reject codes, flow and autoApprove are read per message, so changes through config() apply from
 * the next one.
 */
#include "receiver/scenarios.h"

#include <QUuid>

#include <iostream>

namespace quorvel::receiver {

namespace {

// A missing key or a value that is not a string gives an empty string, so {"name": 5} reads as no
// name instead of throwing.
std::string text(const Json &data, const char *key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json reason(int code, const char *text)
{
    return Json{{"code", code}, {"text", text}};
}

} // namespace

PresentationScenario::PresentationScenario(ControlServer &server, ScenarioConfig config, QObject *parent)
    : QObject(parent), m_server(server), m_config(config)
{
    // These two flags are set only here; a later change of config().flow alters the branch in
    // onMessage() but not the server's flags.
    m_server.config().moderator = config.flow == PresentationFlow::moderator;
    m_server.config().authorize = config.flow == PresentationFlow::hostApproval;
    // Copied before onMessage is replaced, and held by value in the lambda, so the earlier handler
    // stays callable.
    ControlServer::MessageHandler earlier = m_server.onMessage;
    m_server.onMessage = [this, earlier](const QString &clientId, const Json &message) {
        if (earlier)
            earlier(clientId, message);
        onMessage(clientId, message);
    };
}

bool PresentationScenario::allow(const QString &clientId)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The id is stored before the send, so sessionId() returns it even when send() reports false.
    // Ids are appended: after two admissions the list is [first, second] and the second is
    // current.
    m_sessionIds[clientId] << id;
    return m_server.send(clientId, QStringLiteral("allow-present"), Json{{"sessionId", id.toStdString()}});
}

bool PresentationScenario::approve(const QString &clientId) { return allow(clientId); }
bool PresentationScenario::allowAgain(const QString &clientId) { return allow(clientId); }

bool PresentationScenario::stopPresent(const QString &clientId)
{
    // This stop is not added to m_stops, which holds only the stops that arrive from senders.
    return m_server.send(clientId, QStringLiteral("stop-present"),
                         Json{{"sessionId", sessionId(clientId).toStdString()},
                              {"reason", reason(401, "stopped by the moderator")}});
}

QString PresentationScenario::sessionId(const QString &clientId) const
{
    const auto it = m_sessionIds.find(clientId);
    // The isEmpty() test guards back(), which must not be called on an empty list.
    return it == m_sessionIds.end() || it->second.isEmpty() ? QString() : it->second.back();
}

QStringList PresentationScenario::sessionIds(const QString &clientId) const
{
    const auto it = m_sessionIds.find(clientId);
    return it == m_sessionIds.end() ? QStringList() : it->second;
}

std::vector<int64_t> PresentationScenario::stopReasons(const QString &clientId) const
{
    std::vector<int64_t> out;
    for (const auto &[id, code] : m_stops) {
        // An empty clientId, the default argument, selects the stops of every client.
        if (clientId.isEmpty() || id == clientId)
            out.push_back(code);
    }
    return out;
}

void PresentationScenario::onMessage(const QString &clientId, const Json &message)
{
    const std::string action = text(message, "action");
    const auto dataIt = message.find("data");
    // A missing or non-object "data" becomes an empty object, so the lookups below find nothing
    // rather than having to test for it.
    const Json data = dataIt != message.end() && dataIt->is_object() ? *dataIt : Json::object();

    if (action == "join-display") {
        const QString name = QString::fromStdString(text(data, "name"));
        // Recorded ahead of the rejection test, so joinNames() includes rejected joins while
        // approvalCodes() does not.
        m_joinNames << name;
        if (m_config.joinRejectCode) {
            m_server.send(clientId, QStringLiteral("join-display-rejected"),
                          Json{{"reason", reason(*m_config.joinRejectCode, "join rejected")}});
            return;
        }
        // A receive request asks for the screen next ("start-remote-screen"),
        // not to present.
        if (text(data, "intent") == "remoteScreen")
            return;
        if (m_config.flow == PresentationFlow::hostApproval) {
            m_approvalCodes << name;
            std::cout << "Approval code from " << clientId.toStdString() << ": " << name.toStdString() << std::endl;
            // Emitted before autoApprove is read and before a session id exists; a directly
            // connected slot can still switch autoApprove off to hold this join.
            Q_EMIT approvalShown(clientId, name);
            if (!m_config.autoApprove)
                return;
        }
        allow(clientId);
    } else if (action == "start-present") {
        // The id is echoed as received and is empty if the sender left it out.
        const std::string session = text(data, "sessionId");
        if (m_config.presentRejectCode) {
            m_server.send(clientId, QStringLiteral("present-rejected"),
                          Json{{"sessionId", session}, {"reason", reason(*m_config.presentRejectCode, "rejected")}});
            return;
        }
        m_server.send(clientId, QStringLiteral("present-accepted"),
                      Json{{"sessionId", session}, {"iceServers", Json::array()}});
    } else if (action == "stop-present") {
        const auto reasonIt = data.find("reason");
        // Stays 0 unless the reason holds an integer code: 401 is kept, while the string "401" is
        // recorded as 0. The stop itself is recorded either way.
        int64_t code = 0;
        if (reasonIt != data.end() && reasonIt->is_object()) {
            const auto codeIt = reasonIt->find("code");
            if (codeIt != reasonIt->end() && codeIt->is_number_integer())
                code = codeIt->get<int64_t>();
        }
        // Stored before the signal, so a slot that calls stopReasons() already sees this stop.
        m_stops.emplace_back(clientId, code);
        Q_EMIT stopReceived(clientId, code);
    }
}

} // namespace quorvel::receiver
