#pragma once
// What the sharing page reads of the RTC sender: whether a whole screen is
// captured, the WebRTC connection's reconnect state (which the page resets
// to idle once it has shown its toast) and the current session's outgoing
// video statistics. QML's singleton follows the app-wide sender; tests hand
// it their own.

#include "media/rtc/rtc_sender.h"
#include "media/stats/outbound_stats_model.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class SharingMedia : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isScreenSource READ isScreenSource NOTIFY isScreenSourceChanged)
    // "idle", "reconnecting", "success" or "fail".
    Q_PROPERTY(QString webrtcReconnectState READ webrtcReconnectState NOTIFY webrtcReconnectStateChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    // Follows the current session's statistics; empty without a session.
    Q_PROPERTY(quorvel::OutboundStatsModel *stats READ stats CONSTANT)

public:
    // Not default-constructible, so that QML uses create().
    SharingMedia(QQmlEngine *engine, QObject *parent = nullptr);

    static SharingMedia *create(QQmlEngine *engine, QJSEngine *);

    void setSender(RtcSender *sender);
    RtcSender *sender() const { return m_sender; }

    bool isScreenSource() const;
    QString webrtcReconnectState() const;
    bool hasSession() const;
    OutboundStatsModel *stats() { return &m_stats; }

    Q_INVOKABLE void resetWebrtcReconnectState();
    // The debug switch, read when a sample arrives (it has no notification).
    Q_INVOKABLE bool debugOverlayOn() const;

Q_SIGNALS:
    void isScreenSourceChanged();
    void webrtcReconnectStateChanged();
    void sessionChanged();

private:
    void followSession();

    QPointer<RtcSender> m_sender;
    QList<QMetaObject::Connection> m_connections;
    OutboundStatsModel m_stats;
};

} // namespace quorvel
