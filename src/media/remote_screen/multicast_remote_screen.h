#pragma once
// The receiver's screen from its SRTP multicast stream, received by a
// pipeline of our own in place of the maker's multicast receiver plugin:
// udpsrc on the group and video port -> srtpdec (the key and salt,
// AES-128-ICM, HMAC-SHA1-80, the roll-over counter) -> H.264 depayload,
// parse, decode -> the RemoteVideoSink. The aspect ratio follows the decoded
// size ("onVideoSize"). The sound comes on the audio port with the same key
// and salt and its own roll-over counter: Opus over RTP (48 kHz, payload
// type 97, any SSRC), received by a second pipeline of its own so that the
// sound can neither hold up nor end the picture; it plays on the PC's current
// default output as it arrives, as the picture is shown as it arrives. A
// sound that cannot play is logged once. Packets that fail authentication
// (a wrong key) are dropped by srtpdec: no frames, no sound, nothing else.
// The key and salt never reach a log line.

#include "common/remote_screen_port.h"

#include <QObject>

#include <memory>
#include <optional>

namespace quorvel {

class KeepAwakeHook;
class RemoteVideoSink;

class MulticastRemoteScreen : public QObject, public RemoteScreenMedia
{
    Q_OBJECT
public:
    MulticastRemoteScreen(MulticastSpec spec, RemoteVideoSink *sink, std::shared_ptr<KeepAwakeHook> keepAwake,
                          RemoteScreenCallbacks callbacks, QObject *parent = nullptr);
    ~MulticastRemoteScreen() override;

    // Starts receiving; false when the pipeline cannot be made or started.
    bool start();
    void close() override;
    bool hasVideo() const override;

    // Width / height of the video; none before the first decoded size.
    std::optional<double> aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(int width, int height);

    struct Engine;

    static constexpr int kMulticastAudioClockRate = 48000;
    static constexpr int kMulticastAudioPayloadType = 97;

private:
    void startAudio();

    MulticastSpec m_spec;
    RemoteVideoSink *m_sink = nullptr;
    std::shared_ptr<KeepAwakeHook> m_keepAwake;
    RemoteScreenCallbacks m_callbacks;
    std::shared_ptr<Engine> m_engine;
    std::optional<double> m_aspectRatio;
    bool m_closed = false;
    bool m_displaying = false;
};

} // namespace quorvel
