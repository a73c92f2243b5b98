#include "app/app_link.h"

#include "app/logging.h"

#include <QLocalSocket>
#include <QPointer>
#include <QQmlEngine>
#include <QUrlQuery>

#include <unistd.h>

namespace quorvel {
namespace {

constexpr qsizetype kMaxLinkBytes = 8192;

} // namespace

std::optional<QuickConnectLink> parseQuickConnect(const QUrl &link, QString *whyIgnored)
{
    auto ignore = [&](const QString &why) -> std::optional<QuickConnectLink> {
        if (whyIgnored)
            *whyIgnored = why;
        return std::nullopt;
    };
    if (!link.isValid())
        return ignore(QStringLiteral("not a valid link"));
    const QUrlQuery query(link);
    if (!query.hasQueryItem(QStringLiteral("quick_connect")))
        return ignore(QStringLiteral("no quick_connect"));
    const QString value = query.queryItemValue(QStringLiteral("quick_connect"), QUrl::FullyDecoded);
    const QStringList parts = value.split(u'@');
    if (parts.size() != 3)
        return ignore(QStringLiteral("quick_connect has %1 parts, not 3").arg(parts.size()));
    return QuickConnectLink{parts.at(0), parts.at(1)};
}

std::optional<QString> appLinkFromArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(QLatin1String(kAppLinkScheme), Qt::CaseInsensitive) == 0)
            return argument;
    }
    return std::nullopt;
}

AppLinkSource::AppLinkSource(QObject *parent) : QObject(parent) {}

AppLinkSource &AppLinkSource::instance()
{
    static AppLinkSource *source = new AppLinkSource(nullptr);
    return *source;
}

AppLinkSource *AppLinkSource::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void AppLinkSource::deliver(const QString &link)
{
    if (m_listeners == 0) {
        appLogger().info(QStringLiteral("App link: kept until the main page shows"));
        m_pending = link;
        return;
    }
    Q_EMIT linkReceived(link);
}

void AppLinkSource::subscribe()
{
    ++m_listeners;
    if (m_pending) {
        const QString link = *m_pending;
        m_pending.reset();
        Q_EMIT linkReceived(link);
    }
}

void AppLinkSource::unsubscribe()
{
    if (m_listeners > 0)
        --m_listeners;
}

QVariantMap AppLinkSource::quickConnect(const QString &link) const
{
    QString why;
    const auto parsed = parseQuickConnect(QUrl(link), &why);
    if (!parsed) {
        appLogger().info(QStringLiteral("App link ignored: ") + why);
        return {};
    }
    return {{QStringLiteral("displayCode"), parsed->displayCode},
            {QStringLiteral("password"), parsed->password}};
}

void AppLinkSource::logIgnored(const QString &why) const
{
    appLogger().info(QStringLiteral("App link ignored: ") + why);
}

QString AppLinkServer::defaultServerName()
{
    return QStringLiteral("quorvel-sender-links-%1").arg(::getuid());
}

AppLinkServer::AppLinkServer(AppLinkSource &source, QObject *parent)
    : QObject(parent), m_source(source)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &AppLinkServer::onNewConnection);
}

bool AppLinkServer::forwardToRunningInstance(const QString &serverName, const QString &link,
                                             int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(link.toUtf8().left(kMaxLinkBytes - 1) + '\n');
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

bool AppLinkServer::isInstanceRunning(const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    const bool running = socket.waitForConnected(500);
    socket.abort();
    return running;
}

bool AppLinkServer::listen(const QString &serverName)
{
    if (m_server.listen(serverName))
        return true;
    if (m_server.serverError() == QAbstractSocket::AddressInUseError && !isInstanceRunning(serverName)) {
        QLocalServer::removeServer(serverName);
        if (m_server.listen(serverName))
            return true;
    }
    appLogger().warning(QStringLiteral("App links: cannot listen on the local socket"),
                        m_server.errorString());
    return false;
}

void AppLinkServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kMaxLinkBytes) {
                    appLogger().info(QStringLiteral("App link ignored: too long"));
                    socket->abort();
                }
                return;
            }
            const QString link = QString::fromUtf8(socket->readLine(kMaxLinkBytes)).trimmed();
            socket->disconnectFromServer();
            if (appLinkFromArguments({link}))
                m_source.deliver(link);
            else
                appLogger().info(QStringLiteral("App link ignored: not a quorvel link"));
        });
    }
}

bool handOverOrListenForAppLinks(const QStringList &arguments, QObject *owner, const QString &serverName)
{
    const std::optional<QString> link = appLinkFromArguments(arguments);
    if (link && AppLinkServer::forwardToRunningInstance(serverName, *link)) {
        appLogger().info(QStringLiteral("App link: handed to the running instance"));
        return true;
    }
    if (AppLinkServer::isInstanceRunning(serverName)) {
        appLogger().info(QStringLiteral("App links: another instance takes them"));
    } else {
        auto *server = new AppLinkServer(AppLinkSource::instance(), owner);
        if (!server->listen(serverName))
            delete server;
    }
    if (link)
        AppLinkSource::instance().deliver(*link);
    return false;
}

} // namespace quorvel
