#pragma once
// The receiver's screen through an SFU room, as this program's own SFU client
// on two webrtcbin peers: the publisher (transport 0) offers the "ion-sfu"
// API channel and the touch channel labelled with the session identifier and
// joins the room ({sid, uid, offer}); the subscriber (transport 1) answers
// each offer the SFU makes and receives the tracks, which are decoded into
// the RemoteVideoSink, and the SFU's own data channels. Candidates trickle
// both ways with their transport index; received ones wait until their peer
// has a remote description. Signalling goes through the SfuSignal handed in
// (the control channel) or a WebSocketSfuSignal of its own.
//
// The touch channel is the publisher's channel labelled with the session
// identifier, or one of that label the far side opens (the later wins); the
// receive view's touches and keys go out on it (TouchForwarder).
//
// Engine callbacks are handed to the UI thread; after close() none of them
// reaches the session or its callbacks.

#include "common/remote_screen_port.h"
#include "common/sfu_signal.h"
#include "media/remote_screen/touch_forwarder.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace quorvel {

class KeepAwakeHook;
class RemoteVideoSink;

class SfuRemoteScreen : public QObject, public RemoteScreenMedia
{
    Q_OBJECT
public:
    struct Options {
        SfuRoomSpec room;
        // Not owned; none: a WebSocket signal to room.signalUrl.
        SfuSignal *channelSignal = nullptr;
        RemoteVideoSink *sink = nullptr;
        std::shared_ptr<KeepAwakeHook> keepAwake;
        // When not empty, ICE gathers on these addresses only.
        QStringList iceLocalAddresses;
        bool iceGatheringContinually = false;
    };

    SfuRemoteScreen(Options options, RemoteScreenCallbacks callbacks, QObject *parent = nullptr);
    ~SfuRemoteScreen() override;

    // Makes the peers and the signal and joins the room in the background.
    // False when the engine cannot make the peers.
    bool connect();
    void close() override;
    bool hasVideo() const override;

    // The touch channel (label = session identifier) is open.
    bool touchChannelOpen() const;
    // Touch forwarding from the receive view, sent on the touch channel.
    TouchForwarder &touch() { return m_touch; }
    // The labels of the data channels the SFU opened.
    QStringList farChannels() const { return m_farChannels; }
    // The subscriber has reported connected.
    bool connected() const { return !m_notifyOnConnect; }

    struct Engine;

private:
    void onSignalReady();
    void onPublisherOffer(const SfuDescription &offer);
    void onJoinReply(const SfuDescription &answer);
    void onSubscriberOffer(const SfuDescription &offer);
    void onSubscriberAnswer(const SfuDescription &answer);
    void onTrickle(const SfuCandidate &candidate, int target);
    void onLocalCandidate(int target, int mline, const QString &candidate);
    void onConnectionState(const QString &name, bool failed, bool isConnected);
    void onTrack(const QString &kind);
    void onDataChannel(const QString &label);
    void onDataChannelState(const QString &label, const QString &state);
    void onSignalClosed(const QString &why);
    void reportError(const QString &why);

    Options m_options;
    RemoteScreenCallbacks m_callbacks;
    std::shared_ptr<Engine> m_engine;
    std::unique_ptr<SfuSignal> m_ownSignal;
    SfuSignal *m_signal = nullptr;
    QString m_uid;
    bool m_notifyOnConnect = true;
    bool m_closed = false;
    bool m_displaying = false;
    bool m_touchChannelOpen = false;
    QStringList m_farChannels;
    TouchForwarder m_touch;
};

} // namespace quorvel
