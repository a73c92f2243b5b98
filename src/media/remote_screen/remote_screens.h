#pragma once
// The media side of remote screens behind RemoteScreenPort: makes the SFU and
// multicast sessions, all drawing into one RemoteVideoSink (the receive
// view's picture, reached from QML through the media facade).

#include "common/remote_screen_port.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace quorvel {

class KeepAwakeHook;
class RemoteScreenInput;
class RemoteVideoSink;
class SfuRemoteScreen;
class TouchForwarder;

class RemoteScreens : public RemoteScreenPort
{
public:
    struct Options {
        // The keep-awake scenes; a logging stand-in when none.
        std::shared_ptr<KeepAwakeHook> keepAwake;
        // When not empty, ICE gathers on these addresses only.
        QStringList iceLocalAddresses;
        // The debug switch "IceGatheringContinually", read per session.
        std::function<bool()> iceGatheringContinually;
    };

    explicit RemoteScreens(Options options = {});
    ~RemoteScreens() override;

    std::unique_ptr<RemoteScreenMedia> openSfu(const SfuRoomSpec &spec, SfuSignal *channelSignal,
                                               RemoteScreenCallbacks callbacks) override;
    std::unique_ptr<RemoteScreenMedia> startMulticast(const MulticastSpec &spec,
                                                      RemoteScreenCallbacks callbacks) override;

    RemoteVideoSink *videoSink() const { return m_sink.get(); }
    // The receive view's touch forwarding to the current session (reached
    // from QML as Media.remoteInput).
    RemoteScreenInput *input() const { return m_input.get(); }
    // The touch forwarder of the current session: the latest one made, while
    // it is an SFU session that still exists; none for a multicast one.
    TouchForwarder *currentTouch() const;

private:
    Options m_options;
    std::unique_ptr<RemoteVideoSink> m_sink;
    std::unique_ptr<RemoteScreenInput> m_input;
    QPointer<SfuRemoteScreen> m_currentSfu;
};

} // namespace quorvel
