#pragma once
// The main window's secondary windows (the annotation canvas): each is our
// own executable started as "multi_window <id> <arguments>" and linked back
// over a local socket (media/plugins/window_link.h). The host keeps them in a
// registry by id, lists them, shows, hides and closes them; a child that
// exits or drops its link leaves the registry.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QProcess;

namespace quorvel {

class SubWindowHost : public QObject
{
    Q_OBJECT
public:
    struct Options {
        // The executable the children run; this process's own when empty.
        QString program;
        // How long a child has to say hello before it is stopped.
        int helloTimeoutMs = 15000;
        // How long a closed child has to quit before it is killed.
        int quitTimeoutMs = 3000;
        // closeAllSubWindows' pause after asking every window to close.
        int closePauseMs = 100;
    };
    using Created = std::function<void(std::optional<qint64> windowId, const QString &error)>;

    explicit SubWindowHost(Options options, QObject *parent = nullptr);
    SubWindowHost() : SubWindowHost(Options{}) {}
    ~SubWindowHost() override;

    // Starts a full-screen secondary window on that monitor (the child falls
    // back to the primary screen for an index it does not have); `created`
    // runs with its id once the child has linked back, or with the error.
    void createFullscreenWindow(const QString &arguments, int monitorIndex, Created created);
    // The linked windows that are not closing.
    QList<qint64> subWindowIds() const;
    void show(qint64 windowId);
    void hide(qint64 windowId);
    void close(qint64 windowId);
    // Asks every window to close, then waits closePauseMs; `done` runs after.
    void closeAllSubWindows(std::function<void()> done = {});

    QString serverName() const;
    // The child's process id; 0 for an unknown window.
    qint64 processId(qint64 windowId) const;

Q_SIGNALS:
    void subWindowsChanged();

private:
    struct Child {
        QProcess *process = nullptr;
        QPointer<QLocalSocket> socket;
        Created created;
        // Asked to close: no longer listed, shown or hidden while it quits.
        bool closing = false;
    };
    bool listen(QString *error);
    void onConnection();
    void onHello(QLocalSocket *socket);
    void send(qint64 windowId, const QByteArray &line);
    void forget(qint64 windowId, const QString &why);

    Options m_options;
    QLocalServer *m_server = nullptr;
    QString m_token;
    qint64 m_nextId = 1;
    QHash<qint64, Child> m_children;
};

} // namespace quorvel
