/*
 * Connects the presentation code's standard-library types with the Qt types of RtcSender, in both
 * directions. Signals, ICE servers and peer states pass through free conversion functions, and the
 * adapter's methods forward to a sender that was handed in or to one it owns. createSession()
 * wraps the callbacks and remembers whether sound is shared; start() reads this to decide whether
 * the sound output has to be switched before the capture is made. That switch answers through a
 * callback, so the session is checked again before the capture starts.
 */
#include "media/rtc/rtc_sender_adapter.h"

#include "app/logging.h"
#include "media/capture/capture_source.h"
#include "media/capture/x11_capture_source.h"
#include "media/rtc/encoder_profiles.h"

#include <climits>

namespace quorvel {

namespace {

// Absent text becomes a null QString and stdtext() turns empty text into an absent value, so
// absent and empty are not told apart on the way through.
QString qtext(const std::optional<std::string> &value)
{
    return value ? QString::fromStdString(*value) : QString();
}

std::optional<std::string> stdtext(const QString &value)
{
    return value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString());
}

// Built on first use and kept until the program ends, so the reference stays valid for every
// caller.
const EncoderProfiles &builtInProfiles()
{
    static const EncoderProfiles profiles{builtInEncoderProfiles(), kDefaultProfileName};
    return profiles;
}

} // namespace

std::optional<RtcSignal> rtcSignalOf(const PresentSignalMessage &message)
{
    // Without a type there is nothing to dispatch on; onSignal() logs the empty result and drops
    // the message.
    if (!message.signalType)
        return std::nullopt;
    RtcSignal signal;
    switch (*message.signalType) {
    case SignalMessageType::offer:
        signal.type = RtcSignalType::offer;
        break;
    case SignalMessageType::answer:
        signal.type = RtcSignalType::answer;
        break;
    case SignalMessageType::candidate:
        signal.type = RtcSignalType::candidate;
        break;
    }
    signal.sdp = qtext(message.sdp);
    signal.candidate = qtext(message.candidate);
    // Stays optional, unlike the two texts above, so an empty mid remains distinct from a missing
    // one.
    if (message.sdpMid)
        signal.sdpMid = QString::fromStdString(*message.sdpMid);
    // An index outside 0 to INT_MAX is left out rather than cast. With -1, for instance, the
    // signal carries no index and candidateMediaLine() goes by the mid.
    if (message.sdpMLineIndex && *message.sdpMLineIndex >= 0 && *message.sdpMLineIndex <= INT_MAX)
        signal.sdpMLineIndex = static_cast<int>(*message.sdpMLineIndex);
    return signal;
}

PresentSignalMessage presentSignalOf(const RtcSignal &signal)
{
    PresentSignalMessage message;
    switch (signal.type) {
    case RtcSignalType::offer:
        message.signalType = SignalMessageType::offer;
        break;
    case RtcSignalType::answer:
        message.signalType = SignalMessageType::answer;
        break;
    case RtcSignalType::candidate:
        message.signalType = SignalMessageType::candidate;
        break;
    }
    // Empty texts are left out of the message, so a signal with an empty candidate goes out
    // without that field.
    message.sdp = stdtext(signal.sdp);
    message.candidate = stdtext(signal.candidate);
    if (signal.sdpMid)
        message.sdpMid = signal.sdpMid->toStdString();
    if (signal.sdpMLineIndex)
        message.sdpMLineIndex = *signal.sdpMLineIndex;
    return message;
}

RtcPeerState rtcPeerStateOf(PeerConnectionState state)
{
    switch (state) {
    case PeerConnectionState::New:
        return RtcPeerState::newState;
    case PeerConnectionState::Connecting:
        return RtcPeerState::connecting;
    case PeerConnectionState::Connected:
        return RtcPeerState::connected;
    case PeerConnectionState::Disconnected:
        return RtcPeerState::disconnected;
    case PeerConnectionState::Failed:
        return RtcPeerState::failed;
    case PeerConnectionState::Closed:
        return RtcPeerState::closed;
    }
    // Reached only by a value outside the listed enumerators, which then counts as closed.
    return RtcPeerState::closed;
}

QList<RtcIceServer> rtcIceServersOf(const std::vector<IceServer> &servers)
{
    QList<RtcIceServer> out;
    for (const IceServer &server : servers) {
        RtcIceServer converted;
        for (const std::string &url : server.urls)
            converted.urls << QString::fromStdString(url);
        // The user name and credential stay unset when not given, which lets
        // peerConnectionConfiguration() leave their keys out.
        if (server.username)
            converted.username = QString::fromStdString(*server.username);
        if (server.credential)
            converted.credential = QString::fromStdString(*server.credential);
        out << converted;
    }
    return out;
}

RtcSenderAdapter::RtcSenderAdapter(Options options) : m_options(std::move(options))
{
    // The adapter creates and owns a sender only when none was handed in; otherwise m_ownSender
    // stays empty.
    if (!m_options.sender) {
        m_ownSender = std::make_unique<RtcSender>();
        m_options.sender = m_ownSender.get();
    }
    // With this default in place start() can call createCapture without testing it.
    if (!m_options.createCapture) {
        m_options.createCapture = [](const DesktopSource &source, const std::optional<QString> &audioDevice) {
            return std::shared_ptr<CaptureSource>(createDesktopCaptureSource(source, audioDevice));
        };
    }
}

RtcSenderAdapter::~RtcSenderAdapter() = default;

void RtcSenderAdapter::setIceServers(const std::vector<IceServer> &servers)
{
    if (m_options.sender)
        m_options.sender->setIceServers(rtcIceServersOf(servers));
}

bool RtcSenderAdapter::createSession(bool shareAudio, bool useScreenExtension, RtcControllerCallbacks callbacks)
{
    RtcSender *sender = m_options.sender;
    if (!sender)
        return false;
    // loaded has to live until the end of this method, because profiles may refer into it. A
    // missing loader and a null result both fall back to the built-in profiles.
    std::shared_ptr<const EncoderProfiles> loaded = m_options.encoderProfiles ? m_options.encoderProfiles() : nullptr;
    const EncoderProfiles &profiles = loaded ? *loaded : builtInProfiles();

    RtcSessionCallbacks converted;
    // Wrapped only when set: a wrapper around an empty function would look set to the session, and
    // calling it would throw.
    if (callbacks.sendPresentSignal) {
        converted.sendPresentSignal = [send = callbacks.sendPresentSignal](const RtcSignal &signal) {
            send(presentSignalOf(signal));
        };
    }
    if (callbacks.onPeerConnectionState) {
        converted.onPeerConnectionState = [notify = callbacks.onPeerConnectionState](PeerConnectionState state) {
            notify(rtcPeerStateOf(state));
        };
    }
    converted.onStopFromPeer = std::move(callbacks.onStopFromPeer);
    converted.onStreamInterrupted = std::move(callbacks.onStreamInterrupted);
    converted.onTouchCommand = std::move(callbacks.onTouchCommand);

    std::function<void()> restoreAudioOutput;
    // The session calls this at its hang-up, when the switcher may already be gone, so the lambda
    // holds a QPointer and tests it again.
    if (QPointer<AudioOutputSwitcher> switcher = m_options.audioOutputSwitcher) {
        restoreAudioOutput = [switcher] {
            if (switcher)
                switcher->restoreDefaultOutput();
        };
    }
    // Kept for start(), which is a separate call and gets no sound setting of its own.
    m_shareAudio = shareAudio;
    return sender->createSession(shareAudio, useScreenExtension, profiles, std::move(converted),
                                 std::move(restoreAudioOutput));
}

void RtcSenderAdapter::start(const DesktopSource &source, std::function<void(bool)> result)
{
    QPointer<RtcSender> sender = m_options.sender;
    // Without a session the start is dropped and result is not called.
    if (!sender || !sender->session())
        return;
    QPointer<RtcSession> session = sender->session();
    // Runs either at once or when the output switch answers. It owns copies of everything it needs
    // and does not capture the adapter, so it does not depend on the adapter still being there.
    auto launch = [sender, session, source, result = std::move(result),
                   createCapture = m_options.createCapture](const std::optional<QString> &audioDevice) {
        // The presentation may have ended while the sound output switched.
        if (!sender || !session || sender->session() != session)
            return;
        // Reached only while the session seen by start() is still the current one; otherwise the
        // lambda has returned without calling result.
        sender->start(createCapture(source, audioDevice), result);
    };

    QPointer<AudioOutputSwitcher> switcher = m_options.audioOutputSwitcher;
    // The switch is needed only for a screen shared with its sound. In the other cases the capture
    // starts at once, with no audio device named.
    if (!m_shareAudio || !source.isScreen() || !switcher) {
        launch(std::nullopt);
        return;
    }
    switcher->switchToVirtualDevice([switcher, launch](bool switched) {
        // The switch may succeed and the switcher still be gone by now. In that case, as after a
        // failed switch, the device stays empty and the presentation starts anyway.
        std::optional<QString> device = switched && switcher ? switcher->captureDeviceId() : std::nullopt;
        if (!device)
            appLogger().warning(QStringLiteral("The PC's sound is not shared: the virtual audio device is not the "
                                               "default output"));
        launch(device);
    });
}

void RtcSenderAdapter::onSignal(const PresentSignalMessage &signal)
{
    // Converted before the sender is looked at, so a message without a type is logged even when
    // there is no sender to take it.
    const std::optional<RtcSignal> converted = rtcSignalOf(signal);
    if (!converted) {
        appLogger().warning(QStringLiteral("present-signal without a type dropped"));
        return;
    }
    if (m_options.sender)
        m_options.sender->onSignal(*converted);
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
    return m_options.sender && m_options.sender->wasConnected();
}

QVariantMap RtcSenderAdapter::iceCandidateReport() const
{
    return m_options.sender ? m_options.sender->iceCandidateReport() : QVariantMap{};
}

} // namespace quorvel
