#pragma once
// The media subsystem's one door for QML (the singleton Media): the
// shareable screens and windows, whether the shared source is a whole
// screen, the WebRTC connection's reconnect state, the current session's
// outgoing statistics and the virtual audio device. Pages reach nothing of
// media but this, the source dialog's typed doors (source_dialog_facades.h)
// and the windows (Windows, window_facade.h). It references the program's sender, audio-output switcher
// and source model, which the composition root builds and hands in.

#include "media/capture/desktop_source_model.h"
#include "media/remote_screen/remote_screen_input.h"
#include "media/remote_screen/remote_video_sink.h"
#include "media/plugins/screen_extension_flow.h"
#include "media/stats/outbound_stats_model.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class AudioOutputSwitcher;
class RtcSender;
class VirtualDisplay;

class MediaFacade : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Media)
    QML_SINGLETON
    Q_PROPERTY(bool isScreenSource READ isScreenSource NOTIFY isScreenSourceChanged)
    // "idle", "reconnecting", "success" or "fail".
    Q_PROPERTY(QString webrtcReconnectState READ webrtcReconnectState NOTIFY webrtcReconnectStateChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    // The current session lets the receiver's user control the PC; false
    // without a session. Set with setTouchbackEnabled.
    Q_PROPERTY(bool touchbackEnabled READ touchbackEnabled NOTIFY touchbackEnabledChanged)
    // Follows the current session's statistics; empty without a session.
    Q_PROPERTY(quorvel::OutboundStatsModel *stats READ stats CONSTANT)
    // The screens and windows the source dialog offers (null without a desktop).
    Q_PROPERTY(quorvel::DesktopSourceModel *sources READ sources CONSTANT)
    // The virtual audio device can be neither found nor made: sound cannot be
    // shared. Updated by checkAudioDriver().
    Q_PROPERTY(bool audioDriverMissing READ audioDriverMissing NOTIFY audioDriverMissingChanged)
    // What is missing while audioDriverMissing, in the platform's words ("" otherwise).
    Q_PROPERTY(QString audioDriverProblem READ audioDriverProblem NOTIFY audioDriverMissingChanged)
    // The receiver's screen while a remote screen is shown (null without
    // remote-screen media).
    Q_PROPERTY(quorvel::RemoteVideoSink *remoteVideo READ remoteVideo CONSTANT)
    // The receive view's pointer and keys to the receiver (null without
    // remote-screen media).
    Q_PROPERTY(quorvel::RemoteScreenInput *remoteInput READ remoteInput CONSTANT)
    // Makes the virtual extended screen of the source dialog's Screen
    // extension tab (null when the program has none).
    Q_PROPERTY(quorvel::ScreenExtensionFlow *screenExtension READ screenExtension CONSTANT)

public:
    struct Parts {
        RtcSender *sender = nullptr;
        AudioOutputSwitcher *audioOutputSwitcher = nullptr;
        DesktopSourceModel *sources = nullptr;
        // The shared screen's desktop rectangle by the source list's screen
        // index; the platform's screen geometry when unset.
        std::function<std::optional<QRect>(int)> screenGeometry;
        // The receiver's screen while a remote screen is shown.
        RemoteVideoSink *remoteVideo = nullptr;
        // The virtual-display plug-in and the flow over it; none: Screen
        // extension is never offered.
        VirtualDisplay *virtualDisplay = nullptr;
        ScreenExtensionFlow *screenExtension = nullptr;
        // Touch forwarding from the receive view to the current remote screen.
        RemoteScreenInput *remoteInput = nullptr;
        // The debug page's statistics overlay switch; off when unset.
        std::function<bool()> debugOverlayOn;
    };

    explicit MediaFacade(Parts parts, QObject *parent = nullptr);

    // For QML: the instance the composition root provided to the engine.
    static MediaFacade *create(QQmlEngine *engine, QJSEngine *);

    bool isScreenSource() const;
    QString webrtcReconnectState() const;
    bool hasSession() const;
    bool touchbackEnabled() const;
    // The touchback switch: sets the current session's flag (nothing without
    // a session).
    Q_INVOKABLE void setTouchbackEnabled(bool enabled);
    OutboundStatsModel *stats() { return &m_stats; }
    DesktopSourceModel *sources() const { return m_parts.sources; }
    RemoteVideoSink *remoteVideo() const { return m_parts.remoteVideo; }
    RemoteScreenInput *remoteInput() const { return m_parts.remoteInput; }
    bool audioDriverMissing() const;
    QString audioDriverProblem() const;

    // Asks the audio switcher whether the virtual device can be used;
    // audioDriverChecked follows (at once, as missing, without a switcher).
    Q_INVOKABLE void checkAudioDriver();
    // Asks the virtual-display plug-in whether it can make a virtual screen;
    // virtualDisplayChecked follows (false for no answer, null or an error).
    Q_INVOKABLE void checkVirtualDisplay();
    ScreenExtensionFlow *screenExtension() const { return m_parts.screenExtension; }
    // Puts the user's sound output back; `done` runs when it has been.
    void restoreAudioOutput(std::function<void()> done);
    // The debug switch, read when a sample arrives (it has no notification).
    Q_INVOKABLE bool debugOverlayOn() const;
    // The desktop rectangle of the shared screen with that index, numbered as
    // the source list numbers screens; empty for an unknown screen.
    Q_INVOKABLE QRect screenGeometry(int index) const;

Q_SIGNALS:
    void isScreenSourceChanged();
    void webrtcReconnectStateChanged();
    void sessionChanged();
    void touchbackEnabledChanged();
    void audioDriverMissingChanged();
    void audioDriverChecked(bool missing);
    void virtualDisplayChecked(bool supported);
    // The WebRTC connection reconnects ("reconnecting"), came back
    // ("success") or gave up ("fail"). After success or fail the state
    // returns to idle by itself, so each is reported once.
    void webrtcReconnect(const QString &state);

private:
    void followSession();
    void onReconnectStateChanged();

    Parts m_parts;
    QPointer<RtcSender> m_sender;
    QPointer<AudioOutputSwitcher> m_audio;
    OutboundStatsModel m_stats;
    QMetaObject::Connection m_touchbackConnection;
};

} // namespace quorvel
