#pragma once
// The SFU signal on the room's own WebSocket (ws or wss; a wss peer's
// certificate is verified as usual): connect() opens the socket and reports
// ready once it is open; each text frame received is one JSON-RPC text; a
// socket that closes or fails reports onerror once.

#include "common/sfu_signal.h"

#include <QUrl>

#include <memory>

class QWebSocket;

namespace quorvel {

class WebSocketSfuSignal : public SfuSignal
{
    Q_OBJECT
public:
    explicit WebSocketSfuSignal(QUrl url, QObject *parent = nullptr);
    ~WebSocketSfuSignal() override;

    void connect() override;
    void close() override;

protected:
    void transmit(const QString &text) override;

private:
    QUrl m_url;
    QWebSocket *m_socket = nullptr;
    bool m_closing = false;
    bool m_failed = false;
};

} // namespace quorvel
