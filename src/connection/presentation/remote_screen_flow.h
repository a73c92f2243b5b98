#pragma once
// Receiving the receiver's screen: asking for it, the receiver's answers
// (accepted, rejected, kicked, stop, an invitation), the descriptions of the
// stream with their checks (an SFU room's signalling address; a multicast
// group's address, ports, SSRC, rollover counters, key and salt), opening the
// matching media session through RemoteScreenPort, routing the SFU texts that
// ride the control channel, and ending it. A failure shows the
// "remote_screen_connect_error" toast and closes the reception.
//
// It owns the current RemoteScreenSession; the channel, the page state and
// the close of the whole reception are reached through its hooks.

#include "common/channel_message.h"
#include "common/remote_screen_port.h"
#include "common/view_state.h"
#include "connection/presentation/remote_screen_session.h"

#include <QObject>

#include <functional>
#include <memory>

namespace quorvel {

struct PresentControllerEnvironment;

class RemoteScreenFlow : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<ViewStateNotifier &()> views;
        std::function<ChannelClient *()> channel;
        std::function<bool()> moderatorMode;
        std::function<void()> stopSharingTime;
        // The session, the channel and the sharing time closed, idle.
        std::function<void()> closeReception;
    };

    RemoteScreenFlow(const PresentControllerEnvironment &env, Hooks hooks, QObject *parent = nullptr);
    ~RemoteScreenFlow() override;

    // "start-remote-screen" with a new session identifier.
    void start();
    void sendStart(const QString &sessionId);
    // The remote-screen messages of the control channel.
    void onStatus(const RemoteScreenStatusMessage &message);
    void onRoomInfo(const RemoteScreenInfoMessage &message);
    void onMulticastInfo(const MulticastInfoMessage &message);
    void onSignal(const RemoteScreenSignalMessage &message);
    void onInvite();
    // "stop-remote-screen" for the session, the session closed; the channel
    // stays (the moderator's wait page follows in moderator mode).
    void stop();
    // Closes the current session and lets it go once no callback of it is
    // on the stack.
    void drop();

    RemoteScreenSession *session() const { return m_session.get(); }
    bool hasVideo() const { return m_session && m_session->hasVideo(); }
    // "sfu", "multicast", or empty without a session.
    QString kindText() const;

Q_SIGNALS:
    void changed();
    // "toast_enable_remote_screen" or "remote_screen_connect_error".
    void toast(const QString &code);

private:
    RemoteScreenCallbacks callbacks(RemoteScreenSession *session);
    // A new current session of the kind; the earlier one is dropped.
    RemoteScreenSession *begin(RemoteScreenSession::Kind kind, const QString &sessionId);
    // Hands the opened media to the session, or fails; nothing when the
    // session failed while opening.
    void attach(RemoteScreenSession *session, std::unique_ptr<RemoteScreenMedia> media, const QString &failure);
    void fail(const QString &why);

    const PresentControllerEnvironment &m_env;
    Hooks m_hooks;
    std::unique_ptr<RemoteScreenSession> m_session;
};

} // namespace quorvel
