#pragma once
// Scripted presentation flows of the reference receiver, on top of a
// ControlServer:
//   plain         join-display -> allow-present; start-present -> present-accepted
//   hostApproval  as plain, after showing the approval code the sender put
//                 into the join's name (approvalShown); with autoApprove off
//                 the join waits for approve()
//   moderator     admits a presenter after its name (allow-present);
//                 stopPresent() sends stop-present on the WebSocket and
//                 allowAgain() starts a second cycle with a new sessionId
// and each rejection: joinRejectCode answers join-display with
// "join-display-rejected", presentRejectCode answers start-present with
// "present-rejected". The sender's "stop-present" reasons are recorded.

#include "receiver/control_server.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quorvel::receiver {

enum class PresentationFlow { plain, hostApproval, moderator };

struct ScenarioConfig {
    PresentationFlow flow = PresentationFlow::plain;
    std::optional<int> joinRejectCode;
    std::optional<int> presentRejectCode;
    bool autoApprove = true;
};

class PresentationScenario : public QObject
{
    Q_OBJECT
public:
    // Sets the server's moderator and authorize flags to match the flow and
    // takes over its onMessage (calling an earlier handler first).
    PresentationScenario(ControlServer &server, ScenarioConfig config, QObject *parent = nullptr);

    ScenarioConfig &config() { return m_config; }

    // Host approval: admits a waiting client.
    bool approve(const QString &clientId);
    // Moderator: stops the client's presentation.
    bool stopPresent(const QString &clientId);
    // Moderator: a new allow-present cycle with a fresh sessionId.
    bool allowAgain(const QString &clientId);

    QString sessionId(const QString &clientId) const;
    QStringList sessionIds(const QString &clientId) const;
    QStringList approvalCodes() const { return m_approvalCodes; }
    // Reason codes of the "stop-present" messages received, in order.
    std::vector<int64_t> stopReasons(const QString &clientId = {}) const;
    QStringList joinNames() const { return m_joinNames; }

Q_SIGNALS:
    void approvalShown(const QString &clientId, const QString &code);
    void stopReceived(const QString &clientId, qint64 code);

private:
    void onMessage(const QString &clientId, const Json &message);
    bool allow(const QString &clientId);

    ControlServer &m_server;
    ScenarioConfig m_config;
    std::map<QString, QStringList> m_sessionIds;
    QStringList m_approvalCodes;
    QStringList m_joinNames;
    std::vector<std::pair<QString, int64_t>> m_stops;
};

} // namespace quorvel::receiver
