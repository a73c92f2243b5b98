#pragma once
// One WebRTC sender session: the peer connection to the receiver (a
// GStreamer webrtcbin that always makes the offer), the captured video (and
// sound), the two data channels, the derived connection liveness and the
// hang-up. Everything here runs on the Qt main thread; engine callbacks are
// queued to it.

#include "media/rtc/encoder_profiles.h"
#include "media/rtc/rtc_types.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class CaptureSource;
class EventTracker;
class InputInjector;
class RtcLogWriter;
class SessionStatistics;
struct CaptureLimits;      // media/capture/capture_limits.h
struct PresentConstraints; // common/present_constraints.h

struct RtcSessionOptions {
    bool shareAudio = false;
    bool useScreenExtension = false;
    EncoderPreset encoderPreset;
    LivenessThresholds liveness;
    // When not empty, ICE gathers host candidates on these addresses only.
    QStringList iceLocalAddresses;
    bool iceGatheringContinually = true;
    std::shared_ptr<KeepAwakeHook> keepAwake;
    // Restores the default sound output at the hang-up (the audio switcher's).
    std::function<void()> restoreAudioOutput;
    // Stops the virtual display at the end of the hang-up (Screen extension).
    std::function<void()> stopVirtualDisplay;
    // Receive the diagnostic events of the connection and data-channel
    // states and the statistics' events, and the event log and statistics
    // log; none: nothing is tracked or written.
    EventTracker *tracker = nullptr;
    RtcLogWriter *logWriter = nullptr;
    // Injects the receiver's touches (touchback); none: touches are dropped.
    std::shared_ptr<InputInjector> inputInjector;
    // Which element factories count as installed when the session lists the
    // video codecs it can send; the engine's registry when unset.
    std::function<bool(const char *factory)> videoCodecAvailable;
    // The desktop rectangle in physical pixels of the screen with that
    // monitor index (the source list's); the platform's when unset.
    std::function<std::optional<QRect>(int)> screenGeometry;
};

class RtcSession : public QObject
{
    Q_OBJECT
public:
    RtcSession(RtcSessionOptions options, RtcSessionCallbacks callbacks,
               ReconnectStateNotifier *reconnectState, QObject *parent = nullptr);
    ~RtcSession() override;

    // Installed by the sender: runs when the connection failed or the capture
    // broke, after the hang-up.
    void setSessionFailed(std::function<void()> sessionFailed);

    // Builds the peer connection and the media, creates the data channels and
    // sends the offer; result(true) once the offer is set and sent, result(false)
    // when capture or the local description fails.
    void start(std::shared_ptr<CaptureSource> source, const QList<RtcIceServer> &iceServers,
               std::function<void(bool)> result);

    void handleSignal(const RtcSignal &signal);
    void pause(const QString &sessionId, const QRect &resumeRect, const QRect &stopRect);
    void resume(const QString &sessionId);
    // Leaves the paused state without telling the receiver (a stop follows).
    void clearPaused();
    // Tears the session down; runs once, later calls do nothing.
    void hangUp();
    void disableTracks();
    // Sends one control-message envelope on "pc-dc-control" when it is open.
    void sendControlMessage(const QByteArray &envelope);
    // A receiver's quality request; null when it carried no constraints.
    void onQualityChangeRequest(const PresentConstraints *constraints);
    bool updateEncodingParameters();
    QVariantMap iceCandidateReport() const;
    // The outgoing video's statistics: samples, history and the ICE candidates seen.
    SessionStatistics &statistics() const;

    bool published() const;
    bool connectedOnce() const;
    bool paused() const;
    bool isHungUp() const;
    bool isScreenSource() const;
    QString controlChannelState() const;
    // The codec the video is sent in ("H264", "VP8", "VP9"); empty until
    // the answer chose one.
    QString videoCodec() const;
    // What the encoder is fed, and its bitrate in kbit/s.
    QSize sentSize() const;
    double frameRate() const;
    int encoderBitrateKbps() const;
    // The limits the last applied quality change set.
    CaptureLimits captureLimits() const;

    // The receiver's user may control the PC (on at the start of every
    // session); switching it off lifts a finger that is down.
    bool touchbackEnabled() const;
    void setTouchbackEnabled(bool enabled);
    // Whether touches arriving now would be injected.
    bool canInjectTouch() const;
    // A binary message of "pc-dc" (what the data channel hands over).
    void onTouchMessage(const QByteArray &bytes);

Q_SIGNALS:
    void hungUp();
    void touchbackEnabledChanged();
    void controlChannelOpened();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace quorvel
