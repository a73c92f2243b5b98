/*
 * Carries a link from a process's arguments to the page that acts on it, inside this process or
 * over a local socket to one already running. handOverOrListenForAppLinks() is the entry: it tries
 * to forward, then probes for a listener, then listens itself. Links from the socket and from the
 * process's own arguments both end in AppLinkSource::deliver(), which emits at once or holds the
 * link until subscribe(). On the socket a link is one UTF-8 line ended by a newline.
 */
#include "app/app_link.h"

#include "base/logging.h"
#include "base/qml_singletons.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QQmlEngine>
#include <QUrlQuery>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

constexpr qsizetype kMaxLinkBytes = 8192;
const QString kSocketName = QStringLiteral("quorvel-sender-links");

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why the path is not a folder of this user that nobody else may enter; empty
// when it is one. A symbolic link is refused, not followed.
QString whyNotPrivate(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return systemError(errno);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("not a folder");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("owned by user %1").arg(info.st_uid);
    // Any permission bit for group or others refuses the folder: 0755 leaves 0055 after the mask
    // and is reported as "mode 0755", while 0700 leaves zero and passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("open to others (mode %1)").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

// Checks the user id of the socket's other end. A refusal is logged with the
// side's role, never with the link.
bool peerIsThisUser(QLocalSocket &socket, const char *peerRole)
{
    // SO_PEERCRED has the kernel report the other end's user id, so the answer does not depend on
    // anything the peer sends.
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        appLogger().warning(QStringLiteral("App link refused: the %1's user is unknown").arg(QLatin1String(peerRole)),
                            systemError(errno));
        return false;
    }
    if (credentials.uid != ::geteuid()) {
        appLogger().warning(QStringLiteral("App link refused: the %1 runs as user %2, not as user %3")
                                .arg(QLatin1String(peerRole))
                                .arg(credentials.uid)
                                .arg(::geteuid()));
        return false;
    }
    return true;
}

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
    // Decoding comes before the split, so a password with "@" in it makes a fourth part and the
    // link is ignored, even when it was written as %40. Empty parts are kept and counted:
    // "code@@x" still has three and yields an empty password.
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

AppLinkSource *AppLinkSource::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<AppLinkSource>(engine, "AppLinkSource");
}

void AppLinkSource::deliver(const QString &link)
{
    // The count decides between emitting and keeping, so each subscribe() needs its unsubscribe().
    // A listener that leaves without one makes later links go out as a signal nobody receives.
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
        // Copied and cleared before the signal, so a slot that calls subscribe() again while
        // handling the link does not receive it a second time.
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

QString appLinkSocketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString why = whyNotPrivate(runtime);
        if (why.isEmpty())
            return runtime;
        appLogger().warning(QStringLiteral("App links: XDG_RUNTIME_DIR is not private, using a folder of our own"),
                            runtime + QStringLiteral(": ") + why);
    }
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("quorvel-sender-%1").arg(::geteuid()));
    const QByteArray path = QFile::encodeName(own);
    // The mode is set only on a folder this call made. One that already exists (EEXIST) is left
    // untouched, and whyNotPrivate() below decides whether it will do.
    if (::mkdir(path.constData(), 0700) == 0)
        ::chmod(path.constData(), 0700); // whatever the umask took away
    else if (errno != EEXIST)
        appLogger().warning(QStringLiteral("App links: cannot make the socket folder"),
                            own + QStringLiteral(": ") + systemError(errno));
    const QString why = whyNotPrivate(own);
    if (why.isEmpty())
        return own;
    appLogger().warning(QStringLiteral("App links: the socket folder cannot be used, links are not handed over"),
                        own + QStringLiteral(": ") + why);
    return {};
}

QString AppLinkServer::defaultServerName()
{
    const QString folder = appLinkSocketFolder();
    // An absolute path makes QLocalServer and QLocalSocket use exactly this file; a bare name
    // would be placed in the shared temporary folder.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(kSocketName);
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
    if (!peerIsThisUser(socket, "running instance")) {
        socket.abort();
        return false;
    }
    // Cut to 8191 bytes so that the newline still fits in kMaxLinkBytes. The receiver gives up at
    // 8192 bytes without a newline, so a full-length message from here just passes.
    socket.write(link.toUtf8().left(kMaxLinkBytes - 1) + '\n');
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    // True means the bytes were written to the socket. The receiver sends no reply, so a link it
    // then ignores still counts as handed over.
    return written;
}

bool AppLinkServer::isInstanceRunning(const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    // The probe connects and drops the connection without sending anything. A listener that
    // belongs to another user counts as not running.
    const bool running = socket.waitForConnected(500) && peerIsThisUser(socket, "running instance");
    socket.abort();
    return running;
}

bool AppLinkServer::listen(const QString &serverName)
{
    if (m_server.listen(serverName))
        return true;
    // The name can be taken by a socket file whose process has died. Probing first keeps the
    // socket of a live instance of this user from being removed.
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
    // One newConnection signal can stand for several waiting sockets, so the loop runs until none
    // is left.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (!peerIsThisUser(*socket, "sender")) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A link may arrive in pieces, and this slot runs again as more comes in. Without a
            // newline it just waits, until the buffer reaches the limit and the connection is
            // dropped.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kMaxLinkBytes) {
                    appLogger().info(QStringLiteral("App link ignored: too long"));
                    socket->abort();
                }
                return;
            }
            const QString link = QString::fromUtf8(socket->readLine(kMaxLinkBytes)).trimmed();
            socket->disconnectFromServer();
            // The scheme is checked again on this side, since the line may come from any program
            // of the same user.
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
    if (serverName.isEmpty()) {
        if (link)
            AppLinkSource::instance().deliver(*link);
        return false;
    }
    // Forwarding comes before the probe, so a successful hand-over needs one connection and ends
    // the start-up here. If it fails, the link stays with this process and is delivered at the
    // end.
    if (link && AppLinkServer::forwardToRunningInstance(serverName, *link)) {
        appLogger().info(QStringLiteral("App link: handed to the running instance"));
        return true;
    }
    // Reached without a link, or after a failed hand-over. When another instance already listens,
    // this process keeps running but opens no server, so later links go to the other one.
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
