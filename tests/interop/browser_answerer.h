#pragma once
// A headless browser as the far end of a presentation. The bridge serves
// answerer.html over plain HTTP on 127.0.0.1, starts the browser on it with a
// fresh profile, and relays JSON messages between the test and the page over
// a WebSocket on 127.0.0.1: the test sends the offer, candidates and "send"
// requests; the page sends its answer, candidates, data-channel events and
// video statistics. Everything the page reports is kept for assertions.

#include <QObject>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QWebSocket;
class QWebSocketServer;

namespace quorvel::test {

class BrowserAnswerer : public QObject
{
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // The browser this machine provides.
    static QString browserPath();

    explicit BrowserAnswerer(QObject *parent = nullptr);
    ~BrowserAnswerer() override;

    // Serves the page and starts the browser; false (with the reason in
    // *error) when a server cannot listen or the browser does not start.
    bool start(QString *error);
    void stop();

    QString userAgent() const { return m_userAgent; }
    void sendToPage(const Json &message);

    // Called for every message the page sends, after it is recorded.
    std::function<void(const Json &)> onPageMessage;

    // Every message the page sent, in order.
    const std::vector<Json> &reports() const { return m_reports; }
    std::vector<Json> reportsOfType(const std::string &type) const;
    // The last video statistics the page reported.
    int framesDecoded() const { return m_framesDecoded; }
    QSize frameSize() const { return m_frameSize; }
    QString videoCodec() const { return m_videoCodec; }
    // The last sound statistics: samples decoded and the codec's MIME type.
    qint64 audioSamples() const { return m_audioSamples; }
    QString audioCodec() const { return m_audioCodec; }
    // The last reported description of the channel with that label (empty
    // when the page has not seen it).
    Json channel(const std::string &label) const;
    // Text messages the page received on the channel with that label.
    std::vector<std::string> textsOn(const std::string &label) const;
    // The browser's standard error, for failure messages.
    QString browserLog() const;

private:
    void onHttpConnection();
    void onPageText(const QString &text);

    std::unique_ptr<QTcpServer> m_http;
    std::unique_ptr<QWebSocketServer> m_bridge;
    QWebSocket *m_page = nullptr;
    QProcess m_browser;
    QTemporaryDir m_profile;
    QByteArray m_pageHtml;
    QString m_userAgent;
    std::vector<Json> m_reports;
    int m_framesDecoded = 0;
    QSize m_frameSize;
    QString m_videoCodec;
    qint64 m_audioSamples = 0;
    QString m_audioCodec;
};

} // namespace quorvel::test
