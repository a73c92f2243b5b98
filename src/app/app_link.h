#pragma once
// App links: "quorvel:" URLs that the desktop hands to the program.
//
// The program is the handler of the "quorvel" URL scheme (a desktop entry with
// MimeType x-scheme-handler/quorvel). The desktop starts it with the link as
// its argument. When an instance is already running, the new process passes
// the link to it over a local socket, and exits; otherwise it becomes that
// running instance.
//
// The socket lies in a folder only this user can enter ($XDG_RUNTIME_DIR, or a
// folder of our own, see appLinkSocketFolder), and both ends check the other's
// user id before a link passes: a link carries a password, so another local
// user must neither receive one nor plant one.
//
// A link is acted on only when its query parameter "quick_connect" holds
// exactly three parts separated by "@": display code, password and a third
// part that is not used.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

inline constexpr char kAppLinkScheme[] = "quorvel";

struct QuickConnectLink {
    QString displayCode;
    QString password;
};

// The display code and password of a link, or none (with the reason).
std::optional<QuickConnectLink> parseQuickConnect(const QUrl &link, QString *whyIgnored = nullptr);

// The first argument that is a link of our scheme.
std::optional<QString> appLinkFromArguments(const QStringList &arguments);

// The app-wide source of incoming links. A link that arrives while nobody
// listens (the one the program was started with, before the main page shows)
// is kept, the latest only, and handed to the next listener.
class AppLinkSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AppLinkSource(QObject *parent);
    static AppLinkSource &instance();
    static AppLinkSource *create(QQmlEngine *, QJSEngine *);

    void deliver(const QString &link);

    // A listener (the main page) starts and ends taking links.
    Q_INVOKABLE void subscribe();
    Q_INVOKABLE void unsubscribe();

    // For QML: {displayCode, password} or an empty map when the link is ignored
    // (logged).
    Q_INVOKABLE QVariantMap quickConnect(const QString &link) const;
    // A link that is dropped for a reason the caller knows.
    Q_INVOKABLE void logIgnored(const QString &why) const;

Q_SIGNALS:
    void linkReceived(const QString &link);

private:
    int m_listeners = 0;
    std::optional<QString> m_pending;
};

// The folder for the link socket: $XDG_RUNTIME_DIR when it is a folder of this
// user that nobody else may enter. Otherwise (unset, as under some service
// managers and in containers) a folder of our own, "quorvel-sender-<uid>" in
// the temporary folder, made with mode 0700. The temporary folder is shared,
// so a folder of that name that another user made first, a symbolic link, or
// one that others may enter is refused: then the result is empty (logged) and
// links are not handed between starts.
QString appLinkSocketFolder();

// The single-instance channel for links.
class AppLinkServer : public QObject
{
    Q_OBJECT

public:
    // The per-user socket's full path, or empty when there is no private
    // folder for it.
    static QString defaultServerName();

    explicit AppLinkServer(AppLinkSource &source, QObject *parent = nullptr);

    // Passes the link to a running instance of this user. True when one took
    // it; false (logged) when the listener runs as another user.
    static bool forwardToRunningInstance(const QString &serverName, const QString &link,
                                         int timeoutMs = 2000);
    // True when an instance of this user listens under the name.
    static bool isInstanceRunning(const QString &serverName);
    // Starts listening; a stale socket left by a dead instance is removed first.
    bool listen(const QString &serverName);
    QString fullServerName() const { return m_server.fullServerName(); }

private:
    void onNewConnection();

    AppLinkSource &m_source;
    QLocalServer m_server;
};

// The start-up's part: with a link in the arguments and a running instance, the
// link goes there and this returns true (the process should exit). Otherwise
// this process listens for later links and keeps its own for the main page.
// With an empty server name it only keeps its own link.
bool handOverOrListenForAppLinks(const QStringList &arguments, QObject *owner,
                                 const QString &serverName = AppLinkServer::defaultServerName());

} // namespace quorvel
