#pragma once
// Joins the presentation controller to the media session: the controller's
// RtcSenderPort calls become RtcSender calls, with the loaded encoder
// profiles, and the chosen desktop source becomes a capture source, with the
// PC's sound from the virtual audio device when a screen is shared with sound.

#include "connection/presentation/rtc_sender_port.h"
#include "media/plugins/audio_output_switcher.h"
#include "media/rtc/rtc_sender.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class CaptureSource;
struct EncoderProfiles;

class RtcSenderAdapter final : public RtcSenderPort
{
public:
    // Builds the capture for a chosen source; audioDevice is the sound capture
    // device when sound is shared, none otherwise.
    using CaptureFactory = std::function<std::shared_ptr<CaptureSource>(const DesktopSource &source,
                                                                        const std::optional<QString> &audioDevice)>;

    struct Options {
        // The program's sender; the adapter makes one of its own when none.
        QPointer<RtcSender> sender;
        // Without a switcher sound is never shared.
        QPointer<AudioOutputSwitcher> audioOutputSwitcher;
        // The loaded profiles; the built-in ones when unset or null.
        std::function<std::shared_ptr<const EncoderProfiles>()> encoderProfiles;
        // X11 capture of the screen or window when unset.
        CaptureFactory createCapture;
    };

    explicit RtcSenderAdapter(Options options);
    ~RtcSenderAdapter() override;

    RtcSender *sender() const { return m_options.sender; }

    void setIceServers(const QList<RtcIceServer> &servers) override;
    bool createSession(bool shareAudio, bool useScreenExtension, RtcSessionCallbacks callbacks) override;
    void start(const DesktopSource &source, std::function<void(bool)> result) override;
    void onSignal(const RtcSignal &signal) override;
    void sendControlMessage(const ChannelMessage &message) override;
    void pause(const QString &sessionId, const QRect &resumeRect, const QRect &stopRect) override;
    void resume(const QString &sessionId) override;
    void disableTracksAndHangUp() override;
    void close() override;
    bool wasConnected() const override;
    QVariantMap iceCandidateReport() const override;

private:
    Options m_options;
    std::unique_ptr<RtcSender> m_ownSender;
    bool m_shareAudio = false;
};

} // namespace quorvel
