#pragma once
// The local connection between the main window and the secondary windows it
// starts (our own executable as "multi_window <id> {json}"). The main
// window's host listens on a local socket with a random name that only this
// user can open; each child is told the name, a random token and its monitor
// through its environment (never its command line, which other users can
// read), says hello with its id and the token, and then takes commands. A
// child whose connection drops closes its window and quits, so a main window
// that dies leaves no full-screen window behind.
//
// Each message is one JSON object on one line, at most kMaxLineBytes long:
//   child -> host: {"hello": <id>, "token": "<token>"}
//   host -> child: {"command": "show" | "hide" | "close"}

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QLocalSocket;

namespace quorvel {

inline constexpr auto kWindowLinkNameVariable = "QUORVEL_WINDOW_LINK";
inline constexpr auto kWindowLinkTokenVariable = "QUORVEL_WINDOW_TOKEN";
inline constexpr auto kWindowMonitorVariable = "QUORVEL_WINDOW_MONITOR";
// The main window's process id: a child whose parent is another has lost it.
inline constexpr auto kWindowParentVariable = "QUORVEL_WINDOW_PARENT";

struct WindowLinkMessage {
    enum class Kind { Hello, Show, Hide, Close };
    Kind kind = Kind::Hello;
    qint64 windowId = 0; // hello
    QString token;       // hello
    bool operator==(const WindowLinkMessage &) const = default;
};

inline constexpr int kMaxWindowLinkLineBytes = 1024;

// One line without its newline; none, with the reason in *error, for
// anything but one of the messages above (too long, not an object, an
// unknown command, a wrong type, an id outside 1..2^53, a hello whose line
// as windowLinkLine writes it would be too long).
std::optional<WindowLinkMessage> parseWindowLinkMessage(const QByteArray &line, QString *error = nullptr);
// The line for a message, newline included.
QByteArray windowLinkLine(const WindowLinkMessage &message);

// The child's end: connects to the host named in its environment, says hello
// and reports the host's commands. disconnected() follows a drop, a refused
// hello or a malformed line from the host.
class WindowLinkClient : public QObject
{
    Q_OBJECT
public:
    explicit WindowLinkClient(QObject *parent = nullptr);
    ~WindowLinkClient() override;

    // False, with the reason, when the environment names no host.
    bool connectFromEnvironment(qint64 windowId, QString *error);
    void connectTo(const QString &serverName, const QString &token, qint64 windowId);

Q_SIGNALS:
    void command(quorvel::WindowLinkMessage::Kind kind);
    void disconnected(const QString &why);

private:
    void readLines();
    void drop(const QString &why);

    QLocalSocket *m_socket = nullptr;
    QByteArray m_buffer;
    bool m_dropped = false;
};

} // namespace quorvel
