// Quick connect: the control channel straight to a receiver that discovery
// listed, with one outcome reported to the usual success and failure handling.
#include "connection/presentation/present_controller.h"

#include "base/logging.h"
#include "connection/channel/direct_channel_client.h"

#include <QRegularExpression>

namespace quorvel {

// An empty password becomes no password, so the client can tell the two apart by the optional
// alone.
void PresentController::quickConnect(const quorvel::ReceiverDevice &device, const QString &password)
{
    quickConnect(password.isEmpty() ? std::nullopt : std::optional<QString>(password), m_env.views, device);
}

void PresentController::quickConnect(const std::optional<QString> &password, ViewStateNotifier *viewStateNotifier,
                                     const ReceiverDevice &device)
{
    static const QRegularExpression nonDigit(QStringLiteral("[^0-9]"));
    // Tested before beginAttempt(), so a code such as "12a4" starts nothing. An empty code has no
    // non-digit and passes.
    if (device.displayCode.contains(nonDigit)) {
        appLogger().warning(QStringLiteral("Display Code must be entirely numeric"));
        return;
    }
    beginAttempt(QStringLiteral("quick_connect"), viewStateNotifier);
    m_decodedDisplayCode = decodeDisplayCode(device.displayCode);

    auto *direct = new DirectChannelClient(
        *m_participatorId, device.displayCode, password,
        [this](const QString &url, bool reconnect) {
            return m_env.createQuickConnectSocket ? m_env.createQuickConnectSocket(url, reconnect)
                                                  : ChannelSocket::create(ChannelSocketKind::quickConnect, url,
                                                                          reconnect);
        },
        [this](ChannelClient *client) {
            // An empty display code: a quick-connected code is not saved.
            onChannelOpened(client, QString(), true);
            dropDirectClient();
        },
        [this](ChannelConnectorError error) {
            dropDirectClient();
            onChannelOpenFailed(error, {});
        },
        m_env.receiverPort, this);
    // Stored before connect(), so a callback that runs inside connect() finds the client to drop.
    // The pointer stays usable afterwards because deletion is deferred, and a second drop returns
    // at once.
    m_directClient = direct;
    if (!direct->connect(device))
        dropDirectClient();
    Q_EMIT changed();
}

// Affects a pending attempt only.
void PresentController::abandonQuickConnect()
{
    if (!isQuickConnecting())
        return;
    appLogger().info(QStringLiteral("Quick connect abandoned"));
    dropDirectClient();
}

bool PresentController::isQuickConnecting() const { return m_directClient && m_directClient->isPending(); }

void PresentController::dropDirectClient()
{
    if (!m_directClient)
        return;
    DirectChannelClient *direct = m_directClient;
    // Cleared before abandon(), so a nested call stops at the null check above and
    // isQuickConnecting() is already false.
    m_directClient = nullptr;
    direct->abandon();
    // Its callbacks may be on the stack.
    direct->deleteLater();
    Q_EMIT changed();
}

} // namespace quorvel
