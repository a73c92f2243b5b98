#pragma once
// The program-wide holder of the WebRTC side of a presentation: it creates one
// RtcSession per presentation with the callbacks the presentation controller
// hands over, forwards the receiver's signals to it and closes it.

#include "media/rtc/encoder_profiles.h"
#include "media/rtc/rtc_session.h"
#include "media/rtc/rtc_types.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace quorvel {

class CaptureSource;
class EventTracker;
class InputInjector;
class RtcLogWriter;

class RtcSender : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isScreenSource READ isScreenSource NOTIFY isScreenSourceChanged)
public:
    explicit RtcSender(QObject *parent = nullptr);
    ~RtcSender() override;

    RtcSession *session() const { return m_session; }
    ReconnectStateNotifier *webrtcReconnectState() { return &m_reconnectState; }
    bool isScreenSource() const { return m_isScreenSource; }

    // From "present-accepted".
    void setIceServers(std::optional<QList<RtcIceServer>> servers) { m_iceServers = std::move(servers); }
    const std::optional<QList<RtcIceServer>> &iceServers() const { return m_iceServers; }

    // Engine settings for every later session (tests confine ICE to loopback
    // and shorten the liveness thresholds; start-up passes the preference).
    void setIceLocalAddresses(const QStringList &addresses) { m_iceLocalAddresses = addresses; }
    void setLivenessThresholds(const LivenessThresholds &thresholds) { m_liveness = thresholds; }
    void setKeepAwakeHook(std::shared_ptr<KeepAwakeHook> hook) { m_keepAwake = std::move(hook); }
    // Stops the virtual display at every session's hang-up.
    void setStopVirtualDisplay(std::function<void()> stop) { m_stopVirtualDisplay = std::move(stop); }
    void setIceGatheringContinually(bool on) { m_iceGatheringContinually = on; }
    // Where the sessions' diagnostic events and their RTC logs go (none:
    // nowhere).
    void setEventTracker(EventTracker *tracker) { m_tracker = tracker; }
    void setRtcLogWriter(RtcLogWriter *logWriter) { m_logWriter = logWriter; }
    // Where the receiver's touches go (none: they are dropped), and the
    // shared screen's desktop rectangle by monitor index.
    void setInputInjector(std::shared_ptr<InputInjector> injector) { m_inputInjector = std::move(injector); }
    void setScreenGeometry(std::function<std::optional<QRect>(int)> geometry) { m_screenGeometry = std::move(geometry); }
    // Which encoders and payloaders count as installed when a session lists
    // the video codecs it can send (tests leave some out); the engine's
    // registry by default.
    void setVideoCodecAvailable(std::function<bool(const char *)> available) { m_videoCodecAvailable = std::move(available); }

    // Replaces the session (an earlier one is hung up first). Returns false,
    // with a SEVERE line, when the selected profile or its preset is missing.
    bool createSession(bool shareAudio, bool useScreenExtension, const EncoderProfiles &encoderProfiles,
                       RtcSessionCallbacks callbacks, std::function<void()> restoreAudioOutput = {});
    // Starts the session with the chosen source; without a session nothing
    // happens and the callback is never called.
    void start(std::shared_ptr<CaptureSource> source, std::function<void(bool)> result);
    void onSignal(const RtcSignal &signal);
    void sendControlMessage(const QByteArray &envelope);
    void pause(const QString &sessionId, const QRect &resumeRect, const QRect &stopRect);
    void resume(const QString &sessionId);
    void disableTracksAndHangUp();
    void close();

    QVariantMap iceCandidateReport() const;
    bool wasConnected() const;

Q_SIGNALS:
    void isScreenSourceChanged();
    void sessionChanged();

private:
    QPointer<RtcSession> m_session;
    ReconnectStateNotifier m_reconnectState;
    std::optional<QList<RtcIceServer>> m_iceServers;
    bool m_isScreenSource = false;
    QStringList m_iceLocalAddresses;
    LivenessThresholds m_liveness;
    std::shared_ptr<KeepAwakeHook> m_keepAwake;
    bool m_iceGatheringContinually = true;
    EventTracker *m_tracker = nullptr;
    RtcLogWriter *m_logWriter = nullptr;
    std::shared_ptr<InputInjector> m_inputInjector;
    std::function<std::optional<QRect>(int)> m_screenGeometry;
    std::function<void()> m_stopVirtualDisplay;
    std::function<bool(const char *)> m_videoCodecAvailable;
};

} // namespace quorvel
