/*
 * Gives QML one lasting object that follows whichever RTC sender and session are current. create()
 * passes in the app-wide sender, setSender() moves the signal connections over, and
 * followSession() points the statistics model at the session. The getters ask the sender at each
 * call and fall back to false or idle without one.
 */
#include "ui/pages/sharing/sharing_media.h"

#include "app/app_identity.h"
#include "app/startup_services.h"
#include "connection/presentation/channel_reconnect_state.h"
#include "media/rtc/rtc_sender.h"
#include "media/rtc/rtc_session.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace quorvel {

SharingMedia::SharingMedia(QQmlEngine *, QObject *parent) : QObject(parent) {}

SharingMedia *SharingMedia::create(QQmlEngine *engine, QJSEngine *)
{
    auto *media = new SharingMedia(engine);
    // Without AppObjects the object simply has no sender; a failed cast gives null, which
    // setSender() accepts.
    if (AppObjects *objects = AppObjects::current())
        media->setSender(qobject_cast<RtcSender *>(objects->rtcSender()));
    return media;
}

void SharingMedia::setSender(RtcSender *sender)
{
    // Old connections go first, or the former sender would keep signalling here and its
    // destruction would clear the new sender.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_sender = sender;
    if (sender) {
        // The QPointer turns null by itself when the sender dies, but silently; the destroyed
        // handler also resets the statistics and notifies QML.
        m_connections << connect(sender, &RtcSender::isScreenSourceChanged, this,
                                 &SharingMedia::isScreenSourceChanged)
                      << connect(sender->webrtcReconnectState(), &ReconnectStateNotifier::changed, this,
                                 &SharingMedia::webrtcReconnectStateChanged)
                      << connect(sender, &RtcSender::sessionChanged, this, &SharingMedia::followSession)
                      << connect(sender, &QObject::destroyed, this, [this] { setSender(nullptr); });
    }
    // Runs for a null sender too, so the model lets go of the former session's statistics.
    followSession();
    Q_EMIT isScreenSourceChanged();
    Q_EMIT webrtcReconnectStateChanged();
}

void SharingMedia::followSession()
{
    RtcSession *session = m_sender ? m_sender->session() : nullptr;
    // The model is switched before the signal, so whoever reacts to sessionChanged finds it
    // already following the new session.
    m_stats.follow(session ? &session->statistics() : nullptr);
    Q_EMIT sessionChanged();
}

bool SharingMedia::isScreenSource() const { return m_sender && m_sender->isScreenSource(); }

QString SharingMedia::webrtcReconnectState() const
{
    return channelReconnectStateName(m_sender ? m_sender->webrtcReconnectState()->value()
                                              : ChannelReconnectState::idle);
}

bool SharingMedia::hasSession() const { return m_sender && m_sender->session(); }

void SharingMedia::resetWebrtcReconnectState()
{
    // Emits nothing itself: the state belongs to the sender, and its changed signal is relayed by
    // the connection made in setSender().
    if (m_sender)
        m_sender->webrtcReconnectState()->setValue(ChannelReconnectState::idle);
}

bool SharingMedia::debugOverlayOn() const { return showDebugOverlay; }

} // namespace quorvel
