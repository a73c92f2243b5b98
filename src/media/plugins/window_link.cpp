/*
 * Turns one-line JSON messages into WindowLinkMessage values and back, and runs the child's end of
 * the link on top of that. connectTo sends the hello; after that, incoming bytes gather in
 * m_buffer, where readLines cuts them at newlines, parses each line and emits command. A closed
 * socket, a socket error and a bad line all end in drop, which sets m_dropped for good, so
 * disconnected is emitted at most once and a client serves a single connection.
 */
#include "media/plugins/window_link.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocalSocket>

namespace quorvel {
namespace {

// Ids travel as doubles, which hold every whole number up to 2^53 (9007199254740992) exactly;
// above it, neighbouring ids would run together.
constexpr qint64 kMaxWindowId = qint64(1) << 53;

} // namespace

std::optional<WindowLinkMessage> parseWindowLinkMessage(const QByteArray &line, QString *error)
{
    const auto reject = [error](const QString &why) -> std::optional<WindowLinkMessage> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The limit leaves out the newline: 1024 bytes pass, 1025 are refused before any parsing.
    if (line.size() > kMaxWindowLinkLineBytes)
        return reject(QStringLiteral("the line is longer than %1 bytes").arg(kMaxWindowLinkLineBytes));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return reject(QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();
    WindowLinkMessage message;
    if (object.contains(QStringLiteral("hello"))) {
        const QJsonValue id = object.value(QStringLiteral("hello"));
        const QJsonValue token = object.value(QStringLiteral("token"));
        const double number = id.toDouble(-1);
        // The range is tested before the cast, because casting a double that qint64 cannot hold is
        // undefined. The last test refuses fractions: 1.5 becomes 1, which differs. A value that
        // is not a number has already become -1.
        if (object.size() != 2 || !id.isDouble() || number < 1 || number > double(kMaxWindowId)
            || number != double(qint64(number)))
            return reject(QStringLiteral("a hello needs a whole window id from 1 and a token"));
        if (!token.isString() || token.toString().isEmpty())
            return reject(QStringLiteral("a hello needs a token"));
        message.kind = WindowLinkMessage::Kind::Hello;
        message.windowId = qint64(number);
        message.token = token.toString();
        // The limit holds for the line as this side writes it too (a control
        // character read raw is written as a six-byte escape), so that what
        // is read can always be written back.
        if (windowLinkLine(message).size() - 1 > kMaxWindowLinkLineBytes)
            return reject(QStringLiteral("the hello written back is longer than %1 bytes")
                              .arg(kMaxWindowLinkLineBytes));
        return message;
    }
    const QJsonValue command = object.value(QStringLiteral("command"));
    // An absent command is an undefined value and fails isString. An extra key fails too, so
    // {"command":"show","x":1} is refused.
    if (object.size() != 1 || !command.isString())
        return reject(QStringLiteral("neither a hello nor a command"));
    const QString name = command.toString();
    if (name == u"show")
        message.kind = WindowLinkMessage::Kind::Show;
    else if (name == u"hide")
        message.kind = WindowLinkMessage::Kind::Hide;
    else if (name == u"close")
        message.kind = WindowLinkMessage::Kind::Close;
    else
        return reject(QStringLiteral("unknown command"));
    return message;
}

QByteArray windowLinkLine(const WindowLinkMessage &message)
{
    QJsonObject object;
    switch (message.kind) {
    case WindowLinkMessage::Kind::Hello:
        object.insert(QStringLiteral("hello"), double(message.windowId));
        object.insert(QStringLiteral("token"), message.token);
        break;
    case WindowLinkMessage::Kind::Show:
        object.insert(QStringLiteral("command"), QStringLiteral("show"));
        break;
    case WindowLinkMessage::Kind::Hide:
        object.insert(QStringLiteral("command"), QStringLiteral("hide"));
        break;
    case WindowLinkMessage::Kind::Close:
        object.insert(QStringLiteral("command"), QStringLiteral("close"));
        break;
    }
    // JSON escapes newlines inside strings, so the one added here is the only newline byte and
    // readLines can cut on it.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

WindowLinkClient::WindowLinkClient(QObject *parent) : QObject(parent), m_socket(new QLocalSocket(this))
{
    connect(m_socket, &QLocalSocket::readyRead, this, &WindowLinkClient::readLines);
    connect(m_socket, &QLocalSocket::disconnected, this,
            [this] { drop(QStringLiteral("the main window's connection closed")); });
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        drop(QStringLiteral("the main window's connection failed: ") + m_socket->errorString());
    });
}

WindowLinkClient::~WindowLinkClient()
{
    // From here on drop returns at once, so a socket signal during teardown emits nothing.
    m_dropped = true;
}

bool WindowLinkClient::connectFromEnvironment(qint64 windowId, QString *error)
{
    const QString name = qEnvironmentVariable(kWindowLinkNameVariable);
    const QString token = qEnvironmentVariable(kWindowLinkTokenVariable);
    if (name.isEmpty() || token.isEmpty()) {
        if (error)
            *error = QStringLiteral("no main window to connect to (%1 and %2 are not set)")
                         .arg(QLatin1String(kWindowLinkNameVariable), QLatin1String(kWindowLinkTokenVariable));
        return false;
    }
    // True means only that an attempt was made; a connection that fails is reported through
    // disconnected.
    connectTo(name, token, windowId);
    return true;
}

void WindowLinkClient::connectTo(const QString &serverName, const QString &token, qint64 windowId)
{
    // This can fail before it returns, so disconnected has to be connected to its receiver before
    // this call.
    m_socket->connectToServer(serverName);
    if (m_socket->state() == QLocalSocket::UnconnectedState)
        return; // errorOccurred has dropped it
    m_socket->write(windowLinkLine({WindowLinkMessage::Kind::Hello, windowId, token}));
}

void WindowLinkClient::readLines()
{
    // A read may end inside a line or hold several; an unfinished tail waits in m_buffer for the
    // next one.
    m_buffer += m_socket->readAll();
    while (!m_dropped) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0) {
            if (m_buffer.size() > kMaxWindowLinkLineBytes)
                drop(QStringLiteral("the main window sent an overlong line"));
            return;
        }
        const QByteArray line = m_buffer.left(end);
        // Removed before command is emitted, so a nested call of readLines starts at the next
        // line.
        m_buffer.remove(0, end + 1);
        QString why;
        const auto message = parseWindowLinkMessage(line, &why);
        if (!message || message->kind == WindowLinkMessage::Kind::Hello) {
            drop(QStringLiteral("the main window sent a malformed line: ") + (message ? QStringLiteral("hello") : why));
            return;
        }
        // The loop uses the members again afterwards, so a receiver must keep this object alive
        // until it returns (deleteLater, not delete).
        Q_EMIT command(message->kind);
    }
}

void WindowLinkClient::drop(const QString &why)
{
    if (m_dropped)
        return;
    // Set before abort, which can emit the socket's disconnected at once and come back here with a
    // less exact reason.
    m_dropped = true;
    m_socket->abort();
    Q_EMIT disconnected(why);
}

} // namespace quorvel
