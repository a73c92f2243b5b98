/*
 * Runs secondary windows as child processes and controls them over one local socket server.
 * createFullscreenWindow() starts the server on first use, registers a Child under a new id and
 * launches the program with the socket name and token in its environment. The child connects back,
 * and onHello() matches its id and token to the entry and reports the id. After that, show, hide
 * and close are lines written to that socket. Entries leave m_children through forget(), reached
 * when the process finishes or fails to start, so a timeout or a lost link only kills the process
 * and lets that path clean up.
 */
#include "media/plugins/sub_window_host.h"

#include "base/logging.h"
#include "media/plugins/window_link.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace quorvel {
namespace {

// Two hex digits come out per byte, so randomHex(32) gives a 64-character token.
QString randomHex(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toHex());
}

// Compares without stopping at the first difference.
bool sameToken(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    if (x.size() != y.size())
        return false;
    // Differing bits collect in diff and are never cleared, so one unequal byte anywhere leaves it
    // non-zero. Only a length mismatch returns early.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

} // namespace

SubWindowHost::SubWindowHost(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (m_options.program.isEmpty())
        m_options.program = QCoreApplication::applicationFilePath();
}

SubWindowHost::~SubWindowHost()
{
    // The processes go with the host (a QProcess that goes stops its
    // program); nothing of them is reported any more.
    for (Child &child : m_children) {
        // With finished and errorOccurred cut off, forget() does not run, so a `created` still
        // waiting is dropped without being called.
        if (child.process)
            child.process->disconnect(this);
    }
}

// Also 0 while the process is not running, since QProcess reports 0 then.
qint64 SubWindowHost::processId(qint64 windowId) const
{
    const auto child = m_children.constFind(windowId);
    return child != m_children.constEnd() && child->process ? child->process->processId() : 0;
}

QString SubWindowHost::serverName() const { return m_server ? m_server->fullServerName() : QString(); }

bool SubWindowHost::listen(QString *error)
{
    if (m_server && m_server->isListening())
        return true;
    // Reached with no server yet, or with one that stopped listening; the replacement gets a new
    // name and a new token.
    delete m_server;
    m_server = new QLocalServer(this);
    // Only this user may connect; the name is not guessable either.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_token = randomHex(32);
    const QString name = QStringLiteral("quorvel-windows-") + randomHex(16);
    if (!m_server->listen(name)) {
        *error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SubWindowHost::onConnection);
    return true;
}

void SubWindowHost::createFullscreenWindow(const QString &arguments, int monitorIndex, Created created)
{
    QString why;
    if (!listen(&why)) {
        created(std::nullopt, QStringLiteral("the windows' local socket cannot listen: ") + why);
        return;
    }
    // Ids count up and are not reused, so a timer or signal that arrives late for an ended window
    // finds no entry instead of hitting a newer one.
    const qint64 id = m_nextId++;
    auto *process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kWindowLinkNameVariable), m_server->fullServerName());
    env.insert(QLatin1String(kWindowLinkTokenVariable), m_token);
    env.insert(QLatin1String(kWindowMonitorVariable), QString::number(monitorIndex));
    env.insert(QLatin1String(kWindowParentVariable), QString::number(QCoreApplication::applicationPid()));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The entry must exist before start(), because the handlers below and the child's hello all
    // look it up by id.
    m_children.insert(id, Child{process, nullptr, std::move(created)});

    connect(process, &QProcess::finished, this, [this, id](int code, QProcess::ExitStatus status) {
        forget(id, status == QProcess::NormalExit ? QStringLiteral("exited with %1").arg(code)
                                                  : QStringLiteral("crashed"));
    });
    // QProcess does not emit finished for a program that never started, so that case is handled
    // here. A crash also raises errorOccurred, but finished follows it and does the cleanup.
    connect(process, &QProcess::errorOccurred, this, [this, id, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            forget(id, QStringLiteral("could not start: ") + process->errorString());
    });
    // The kill makes the process finish, and forget() then hands `created` the error. With the
    // default options this happens after 15 seconds.
    QTimer::singleShot(m_options.helloTimeoutMs, this, [this, id] {
        const auto child = m_children.constFind(id);
        if (child == m_children.constEnd() || child->socket)
            return;
        appLogger().warning(QStringLiteral("Secondary window %1 did not link back; stopping it").arg(id));
        child->process->kill();
    });
    // An argument list: nothing passes through a shell.
    process->start(m_options.program, {QStringLiteral("multi_window"), QString::number(id), arguments});
    Q_EMIT subWindowsChanged();
}

void SubWindowHost::onConnection()
{
    // Several connections may be waiting for one signal, so the queue is drained until it returns
    // null.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // A pending socket belongs to the server at first. Moved to the host, it outlives a server
        // that listen() replaces.
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onHello(socket); });
        // A connection that never says a good hello is closed.
        QTimer::singleShot(m_options.helloTimeoutMs, socket, [socket] {
            if (!socket->property("linked").toBool())
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void SubWindowHost::onHello(QLocalSocket *socket)
{
    if (socket->property("linked").toBool()) {
        socket->readAll(); // children send nothing after their hello
        return;
    }
    // A hello may arrive in pieces. Until its line is complete the data stays buffered and the
    // next readyRead tries again, unless the buffer has already passed the limit.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxWindowLinkLineBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxWindowLinkLineBytes + 2).trimmed();
    const auto hello = parseWindowLinkMessage(line);
    // An unparsable line, another kind of message and an unknown id all end up as end(), so the
    // check below refuses them together.
    const auto child = hello && hello->kind == WindowLinkMessage::Kind::Hello ? m_children.find(hello->windowId)
                                                                              : m_children.end();
    // The end() test has to come first, as the others dereference the entry. A child that already
    // has a socket is refused too, which keeps one link per window.
    if (child == m_children.end() || child->socket || !sameToken(hello->token, m_token)) {
        appLogger().warning(QStringLiteral("Secondary windows: a connection without a valid hello was closed"));
        socket->abort();
        return;
    }
    // This spares the socket from the timeout set in onConnection() and makes later input be read
    // and thrown away.
    socket->setProperty("linked", true);
    child->socket = socket;
    const qint64 id = hello->windowId;
    // A child that loses its link can no longer be controlled, so it gets quitTimeoutMs to exit
    // before it is killed. The timer belongs to the process and goes with it.
    connect(socket, &QLocalSocket::disconnected, this, [this, id] {
        const auto it = m_children.constFind(id);
        if (it != m_children.constEnd() && it->process)
            QTimer::singleShot(m_options.quitTimeoutMs, it->process, [process = it->process] { process->kill(); });
    });
    appLogger().info(QStringLiteral("Secondary window %1 linked").arg(id));
    // The callback is taken out before it runs, so forget() cannot call it a second time when the
    // window ends later.
    if (Created created = std::exchange(child->created, nullptr))
        created(id, QString());
}

QList<qint64> SubWindowHost::subWindowIds() const
{
    QList<qint64> ids;
    for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it) {
        if (it->socket && !it->closing)
            ids << it.key();
    }
    // QHash has no fixed order; sorted ids give the order of creation.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A line for an unknown, unlinked or closing window is dropped silently.
void SubWindowHost::send(qint64 windowId, const QByteArray &line)
{
    const auto child = m_children.constFind(windowId);
    if (child != m_children.constEnd() && child->socket && !child->closing)
        child->socket->write(line);
}

void SubWindowHost::show(qint64 windowId) { send(windowId, windowLinkLine({WindowLinkMessage::Kind::Show, 0, {}})); }

void SubWindowHost::hide(qint64 windowId) { send(windowId, windowLinkLine({WindowLinkMessage::Kind::Hide, 0, {}})); }

void SubWindowHost::close(qint64 windowId)
{
    const auto child = m_children.find(windowId);
    if (child == m_children.end() || child->closing)
        return;
    // This must come before `closing` is set, since send() skips closing children. A child not
    // linked yet gets no message and is ended by the timer below.
    send(windowId, windowLinkLine({WindowLinkMessage::Kind::Close, 0, {}}));
    // From now on it is gone for the main window: a quick re-open starts a
    // new window instead of showing this one while it quits.
    child->closing = true;
    // One that does not quit in time is stopped.
    QTimer::singleShot(m_options.quitTimeoutMs, child->process, [process = child->process] { process->kill(); });
    Q_EMIT subWindowsChanged();
}

void SubWindowHost::closeAllSubWindows(std::function<void()> done)
{
    // keys() is a copy, so handlers of subWindowsChanged may change m_children during the loop.
    for (const qint64 id : m_children.keys())
        close(id);
    // `done` runs after the pause even if some children are still quitting.
    QTimer::singleShot(m_options.closePauseMs, this, [done] {
        if (done)
            done();
    });
}

void SubWindowHost::forget(qint64 windowId, const QString &why)
{
    const auto child = m_children.find(windowId);
    if (child == m_children.end())
        return;
    Child gone = *child;
    // Erasing first makes a repeated call return early. It also means the disconnected handler
    // triggered by abort() finds no entry and starts no kill timer.
    m_children.erase(child);
    appLogger().info(QStringLiteral("Secondary window %1 ended (%2)").arg(windowId).arg(why));
    if (gone.socket)
        gone.socket->abort();
    // This can run inside one of the process's own signals, so deletion waits for the event loop.
    if (gone.process)
        gone.process->deleteLater();
    if (gone.created)
        gone.created(std::nullopt, QStringLiteral("the secondary window ") + why);
    Q_EMIT subWindowsChanged();
}

} // namespace quorvel
