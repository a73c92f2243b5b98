/*
 * Connects the app's session calls to an RtcSender, filling in the encoder profiles, the capture
 * source and the optional switch of the sound output. createSession() must come before start(): it
 * records whether sound is shared and creates the session that start() requires. start() may wait
 * for the output switch, so it checks the session again before capture begins. The remaining calls
 * pass straight through and do nothing without a sender.
 */
#include "app/rtc_sender_adapter.h"

#include "base/logging.h"
#include "media/capture/capture_source.h"
#include "media/capture/x11_capture_source.h"
#include "media/rtc/encoder_profiles.h"

namespace quorvel {

namespace {

const EncoderProfiles &builtInProfiles()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const EncoderProfiles profiles{builtInEncoderProfiles(), kDefaultProfileName};
    return profiles;
}

} // namespace

RtcSenderAdapter::RtcSenderAdapter(Options options) : m_options(std::move(options))
{
    // A sender passed in stays the caller's; only one made here is owned, through m_ownSender.
    if (!m_options.sender) {
        m_ownSender = std::make_unique<RtcSender>();
        m_options.sender = m_ownSender.get();
    }
    if (!m_options.createCapture) {
        m_options.createCapture = [](const DesktopSource &source, const std::optional<QString> &audioDevice) {
            return std::shared_ptr<CaptureSource>(createDesktopCaptureSource(source, audioDevice));
        };
    }
}

RtcSenderAdapter::~RtcSenderAdapter() = default;

void RtcSenderAdapter::setIceServers(const QList<RtcIceServer> &servers)
{
    if (m_options.sender)
        m_options.sender->setIceServers(servers);
}

bool RtcSenderAdapter::createSession(bool shareAudio, bool useScreenExtension, RtcSessionCallbacks callbacks)
{
    RtcSender *sender = m_options.sender;
    if (!sender)
        return false;
    // Held until this method returns, because profiles may refer into it. With no provider, or a
    // null result from it, the built-in profiles are used.
    std::shared_ptr<const EncoderProfiles> loaded = m_options.encoderProfiles ? m_options.encoderProfiles() : nullptr;
    const EncoderProfiles &profiles = loaded ? *loaded : builtInProfiles();

    std::function<void()> restoreAudioOutput;
    if (QPointer<AudioOutputSwitcher> switcher = m_options.audioOutputSwitcher) {
        // The sender receives this callback and may run it later, so it guards against a switcher
        // that has since been destroyed.
        restoreAudioOutput = [switcher] {
            if (switcher)
                switcher->restoreDefaultOutput();
        };
    }
    m_shareAudio = shareAudio;
    return sender->createSession(shareAudio, useScreenExtension, profiles, std::move(callbacks),
                                 std::move(restoreAudioOutput));
}

void RtcSenderAdapter::start(const DesktopSource &source, std::function<void(bool)> result)
{
    QPointer<RtcSender> sender = m_options.sender;
    // Without a session nothing is started and the result callback is not called.
    if (!sender || !sender->session())
        return;
    QPointer<RtcSession> session = sender->session();
    // Remembers the session as it is now. If it is closed and another created while the output
    // switches, the late launch is dropped rather than starting this source in the new session.
    auto launch = [sender, session, source, result = std::move(result),
                   createCapture = m_options.createCapture](const std::optional<QString> &audioDevice) {
        // The presentation may have ended while the sound output switched.
        if (!sender || !session || sender->session() != session)
            return;
        sender->start(createCapture(source, audioDevice), result);
    };

    QPointer<AudioOutputSwitcher> switcher = m_options.audioOutputSwitcher;
    // Sound is captured only when it was requested, the source is a screen and a switcher exists.
    // Otherwise capture starts at once without an audio device and the default output is left
    // alone.
    if (!m_shareAudio || !source.isScreen() || !switcher) {
        launch(std::nullopt);
        return;
    }
    switcher->switchToVirtualDevice([switcher, launch](bool switched) {
        // A failed switch, a destroyed switcher or a missing device id all give no device. The
        // share still starts, only without sound.
        std::optional<QString> device = switched && switcher ? switcher->captureDeviceId() : std::nullopt;
        if (!device)
            appLogger().warning(QStringLiteral("The PC's sound is not shared: the virtual audio device is not the "
                                               "default output"));
        launch(device);
    });
}

void RtcSenderAdapter::onSignal(const RtcSignal &signal)
{
    if (m_options.sender)
        m_options.sender->onSignal(signal);
}

void RtcSenderAdapter::sendControlMessage(const ChannelMessage &message)
{
    if (m_options.sender)
        m_options.sender->sendControlMessage(QByteArray::fromStdString(message.toText()));
}

void RtcSenderAdapter::pause(const QString &sessionId, const QRect &resumeRect, const QRect &stopRect)
{
    if (m_options.sender)
        m_options.sender->pause(sessionId, resumeRect, stopRect);
}

void RtcSenderAdapter::resume(const QString &sessionId)
{
    if (m_options.sender)
        m_options.sender->resume(sessionId);
}

void RtcSenderAdapter::disableTracksAndHangUp()
{
    if (m_options.sender)
        m_options.sender->disableTracksAndHangUp();
}

void RtcSenderAdapter::close()
{
    if (m_options.sender)
        m_options.sender->close();
}

bool RtcSenderAdapter::wasConnected() const
{
    // Without a sender this reads as never connected, and the report below as an empty map.
    return m_options.sender && m_options.sender->wasConnected();
}

QVariantMap RtcSenderAdapter::iceCandidateReport() const
{
    return m_options.sender ? m_options.sender->iceCandidateReport() : QVariantMap{};
}

} // namespace quorvel
