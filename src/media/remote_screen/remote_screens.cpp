/*
 * Makes the SFU and multicast sessions, which share one video sink and one keep-awake hook, and
 * tracks the SFU session that touch input goes to. The input object looks that session up through
 * currentTouch() on each event, so a new session takes over without rewiring. The caller owns the
 * returned session; only a guarded pointer stays here.
 */
#include "media/remote_screen/remote_screens.h"

#include "media/remote_screen/multicast_remote_screen.h"
#include "media/remote_screen/remote_screen_input.h"
#include "media/remote_screen/remote_video_sink.h"
#include "media/remote_screen/sfu_remote_screen.h"
#include "media/rtc/rtc_types.h"

namespace quorvel {

RemoteScreens::RemoteScreens(Options options)
    : m_options(std::move(options)), m_sink(std::make_unique<RemoteVideoSink>()),
      m_input(std::make_unique<RemoteScreenInput>([this] { return currentTouch(); }))
{
    // Both kinds of session get this pointer as it is, so a default hook stands in for a missing
    // one.
    if (!m_options.keepAwake)
        m_options.keepAwake = std::make_shared<KeepAwakeHook>();
}

// Defined here, where the types held by unique_ptr are complete.
RemoteScreens::~RemoteScreens() = default;

std::unique_ptr<RemoteScreenMedia> RemoteScreens::openSfu(const SfuRoomSpec &spec, SfuSignal *channelSignal,
                                                          RemoteScreenCallbacks callbacks)
{
    SfuRemoteScreen::Options options;
    options.room = spec;
    options.channelSignal = channelSignal;
    options.sink = m_sink.get();
    options.keepAwake = m_options.keepAwake;
    options.iceLocalAddresses = m_options.iceLocalAddresses;
    options.iceGatheringContinually = m_options.iceGatheringContinually && m_options.iceGatheringContinually();
    auto session = std::make_unique<SfuRemoteScreen>(std::move(options), std::move(callbacks));
    // When connect() fails, the session is destroyed on return and this QPointer becomes null by
    // itself.
    m_currentSfu = session.get();
    if (!session->connect())
        return nullptr;
    return session;
}

std::unique_ptr<RemoteScreenMedia> RemoteScreens::startMulticast(const MulticastSpec &spec,
                                                                 RemoteScreenCallbacks callbacks)
{
    // A multicast session has no back channel: nothing is forwarded.
    m_currentSfu = nullptr;
    auto session = std::make_unique<MulticastRemoteScreen>(spec, m_sink.get(), m_options.keepAwake, std::move(callbacks));
    if (!session->start())
        return nullptr;
    return session;
}

TouchForwarder *RemoteScreens::currentTouch() const { return m_currentSfu ? &m_currentSfu->touch() : nullptr; }

} // namespace quorvel
