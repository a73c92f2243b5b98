/*
 * Runs a headless browser against a local page and carries JSON both ways between that page and a
 * test. start() opens two loopback servers and launches the browser on a URL that names the second
 * one; the page is fetched from the first and connects back to the second, and that socket becomes
 * m_page. Incoming messages then update the latest figures, join the stored reports and go to the
 * test's hook, in that order, and the query methods search those reports. All of this happens in
 * the event loop, so the caller must keep it running after start() returns. stop() ends the
 * browser before the servers.
 */
#include "browser_answerer.h"

#include "test_support.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace quorvel::test {

namespace {

// Flags that keep the browser to the page: no sandbox (root in a test),
// no GPU, no background services that would try to reach the network,
// autoplay without a gesture so the video element plays, and host candidates
// with their addresses (the namespace has no mDNS responder to resolve
// obfuscated names).
const QStringList kBrowserFlags = {
    QStringLiteral("--headless"),
    QStringLiteral("--no-sandbox"),
    QStringLiteral("--disable-gpu"),
    QStringLiteral("--disable-quic"),
    QStringLiteral("--no-first-run"),
    QStringLiteral("--no-default-browser-check"),
    QStringLiteral("--disable-background-networking"),
    QStringLiteral("--disable-component-update"),
    QStringLiteral("--disable-sync"),
    QStringLiteral("--disable-dev-shm-usage"),
    QStringLiteral("--autoplay-policy=no-user-gesture-required"),
    QStringLiteral("--disable-features=WebRtcHideLocalIpsWithMdns"),
};

} // namespace

// A fixed path with no search, so a caller can check that it is executable before start().
QString BrowserAnswerer::browserPath()
{
    return QStringLiteral("/usr/bin/chromium");
}

BrowserAnswerer::BrowserAnswerer(QObject *parent)
    : QObject(parent)
{
}

// m_profile is destroyed before m_browser, so without this stop() the folder would be removed
// under a running browser.
BrowserAnswerer::~BrowserAnswerer()
{
    stop();
}

// The page is read once and served from memory. After a failure, whatever was already opened stays
// until stop() or destruction; error must not be null.
bool BrowserAnswerer::start(QString *error)
{
    QFile page(sourcePath(QStringLiteral("tests/interop/answerer.html")));
    if (!page.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + page.fileName();
        return false;
    }
    m_pageHtml = page.readAll();

    m_http = std::make_unique<QTcpServer>();
    connect(m_http.get(), &QTcpServer::newConnection, this, &BrowserAnswerer::onHttpConnection);
    m_bridge = std::make_unique<QWebSocketServer>(QStringLiteral("bridge"), QWebSocketServer::NonSecureMode);
    connect(m_bridge.get(), &QWebSocketServer::newConnection, this, [this] {
        // Drains the queue, as more than one connection may be waiting.
        while (QWebSocket *socket = m_bridge->nextPendingConnection()) {
            if (m_page) { // one page only
                socket->close();
                socket->deleteLater();
                continue;
            }
            m_page = socket;
            // Takes the socket over from the server, which owned it until now.
            socket->setParent(this);
            connect(socket, &QWebSocket::textMessageReceived, this, &BrowserAnswerer::onPageText);
            // Clearing m_page lets a later connection take its place. The comparison keeps a late
            // signal of an old socket from clearing a newer page.
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                if (m_page == socket)
                    m_page = nullptr;
            });
        }
    });
    // No port is given, so the system picks free ones; the URL can be built only after both
    // servers listen.
    if (!m_http->listen(QHostAddress::LocalHost) || !m_bridge->listen(QHostAddress::LocalHost)) {
        *error = QStringLiteral("the bridge cannot listen on 127.0.0.1");
        return false;
    }
    if (!m_profile.isValid()) {
        *error = QStringLiteral("no temporary folder for the browser profile");
        return false;
    }

    const QString url = QStringLiteral("http://127.0.0.1:%1/?bridge=ws://127.0.0.1:%2/")
                            .arg(m_http->serverPort())
                            .arg(m_bridge->serverPort());
    QStringList arguments = kBrowserFlags;
    arguments << QStringLiteral("--user-data-dir=") + m_profile.filePath(QStringLiteral("profile")) << url;
    // A file, so browserLog() can read it while the browser runs and after it has ended.
    m_browser.setStandardErrorFile(m_profile.filePath(QStringLiteral("browser.log")));
    m_browser.setStandardOutputFile(QProcess::nullDevice());
    // The browser and its helper processes form one process group, which
    // ends with the test process at the latest.
    m_browser.setChildProcessModifier([] {
        // Runs in the child between fork and exec, where only async-signal-safe calls belong. The
        // child leads a new group whose number equals its own process number, which lets stop()
        // signal the whole group.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_browser.start(browserPath(), arguments);
    // Tells only that the process runs. The page is there once its "hello" has filled userAgent().
    if (!m_browser.waitForStarted(10000)) {
        *error = QStringLiteral("the browser did not start: ") + m_browser.errorString();
        return false;
    }
    return true;
}

// May be called again, as the destructor does after an explicit stop(): each step first checks
// that there is something to end. The waits add up to 20 seconds at worst.
void BrowserAnswerer::stop()
{
    if (m_page) {
        // Drops the connection at once, without a closing handshake.
        m_page->abort();
        m_page = nullptr;
    }
    if (m_browser.state() != QProcess::NotRunning) {
        // Taken before the browser ends, because processId() is 0 afterwards and a signal to group
        // 0 would hit the test's own group.
        const pid_t group = pid_t(m_browser.processId());
        m_browser.terminate();
        if (!m_browser.waitForFinished(10000)) {
            m_browser.kill();
            m_browser.waitForFinished(5000);
        }
        // Helpers still writing into the profile would keep it from being removed.
        QDeadlineTimer deadline(5000);
        // Signal 0 delivers nothing and only tells whether the group still has a member. What
        // remains after 5 seconds is killed.
        while (::kill(-group, 0) == 0 && !deadline.hasExpired())
            QThread::msleep(20);
        ::kill(-group, SIGKILL);
    }
    if (m_bridge)
        m_bridge->close();
    if (m_http)
        m_http->close();
}

void BrowserAnswerer::onHttpConnection()
{
    while (QTcpSocket *socket = m_http->nextPendingConnection()) {
        socket->setParent(this);
        // The socket frees itself once the connection has ended.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // Only the request line matters: the page for "/", nothing else.
            if (!socket->canReadLine())
                return;
            // The line "GET /?bridge=... HTTP/1.1" splits into three parts, and the second
            // decides. Other paths, such as a request for an icon, get the 404.
            const QList<QByteArray> request = socket->readLine().split(' ');
            const bool page = request.size() >= 2 && request[0] == "GET"
                && (request[1] == "/" || request[1].startsWith("/?"));
            const QByteArray body = page ? m_pageHtml : QByteArray("not found");
            QByteArray response = page ? "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                       : "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
            response += "Content-Length: " + QByteArray::number(body.size())
                + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
            socket->write(response);
            // Closes only after the pending bytes have been written, so the body is not cut short.
            socket->disconnectFromHost();
        });
    }
}

void BrowserAnswerer::onPageText(const QString &text)
{
    // Parsing without exceptions turns malformed text into a value that is no object, so it is
    // dropped below together with arrays and plain values.
    Json message = Json::parse(text.toStdString(), nullptr, false);
    if (!message.is_object())
        return;
    const std::string type = message.value("type", std::string());
    if (type == "hello") {
        m_userAgent = QString::fromStdString(message.value("userAgent", std::string()));
    } else if (type == "stats") {
        // A field missing from the message sets its figure back to 0 instead of keeping the old
        // one.
        m_framesDecoded = message.value("framesDecoded", 0);
        m_frameSize = QSize(message.value("frameWidth", 0), message.value("frameHeight", 0));
        m_videoCodec = QString::fromStdString(message.value("codec", std::string()));
    } else if (type == "audio-stats") {
        m_audioSamples = message.value("samples", qint64(0));
        m_audioCodec = QString::fromStdString(message.value("codec", std::string()));
    }
    // reportsOfType("stats") therefore finds nothing; the getters hold the last values. A message
    // without a type is still stored and passed on.
    if (type != "stats") // video statistics come four a second: keep only the last
        m_reports.push_back(message);
    if (onPageMessage)
        onPageMessage(message);
}

// Without a connected page the message is dropped, not queued, so wait for the page first.
void BrowserAnswerer::sendToPage(const Json &message)
{
    if (m_page)
        m_page->sendTextMessage(QString::fromStdString(message.dump()));
}

// Returns copies, which later messages do not change.
std::vector<BrowserAnswerer::Json> BrowserAnswerer::reportsOfType(const std::string &type) const
{
    std::vector<Json> out;
    for (const Json &report : m_reports) {
        if (report.value("type", std::string()) == type)
            out.push_back(report);
    }
    return out;
}

// Searches to the end, so a later report replaces an earlier one with the same label; the result
// is a null value when none matches.
BrowserAnswerer::Json BrowserAnswerer::channel(const std::string &label) const
{
    Json last;
    for (const Json &report : reportsOfType("channel")) {
        if (report.value("label", std::string()) == label)
            last = report;
    }
    return last;
}

// Reports without a "text" field are passed over, so the size counts text messages alone.
std::vector<std::string> BrowserAnswerer::textsOn(const std::string &label) const
{
    std::vector<std::string> out;
    for (const Json &report : reportsOfType("message")) {
        if (report.value("label", std::string()) == label && report.contains("text"))
            out.push_back(report["text"].get<std::string>());
    }
    return out;
}

QString BrowserAnswerer::browserLog() const
{
    QFile log(m_profile.filePath(QStringLiteral("browser.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = log.readAll();
    // Keeps the last 4000 bytes, where the latest output is. The cut may split a character, which
    // then decodes to a replacement mark.
    return QString::fromUtf8(text.right(4000));
}

} // namespace quorvel::test
