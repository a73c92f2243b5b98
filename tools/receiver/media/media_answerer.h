#pragma once
// The reference receiver's media side: a webrtcbin answerer. It answers the
// sender's offer, trickles its own candidates back, decodes H.264, VP8 or VP9
// (and Opus when offered), counts decoded frames with their size and codec,
// and speaks on the two
// data channels the sender opens: it can ask for another quality and ask the
// sender to stop on "pc-dc-control", and records what arrives there; it
// sends touch messages on "pc-dc" (touchback).
//
// Signalling is the "data" object of "present-signal" messages: the control
// side hands received ones to handlePresentSignal() and sends what comes out
// of sendPresentSignal. Own JSON handling; no sender code.

#include "receiver/media/touch_wire.h"

#include <QObject>
#include <QSize>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace quorvel::receiver {

class MediaAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Options {
        // When not empty, ICE gathers host candidates on these addresses only.
        QStringList iceLocalAddresses;
        // Shows the video in a window (a person running the receiver).
        bool showVideo = false;
        // When set ("H264", "VP8", "VP9"), the answer accepts only that video
        // codec, as a receiver that cannot decode the others would.
        QString videoCodec;
    };
    // The video codecs it decodes, by their SDP names.
    static QStringList videoCodecs();

    explicit MediaAnswerer(Options options, QObject *parent = nullptr);
    // Whether a video window can open here (showVideo); says why not in *why.
    static bool canShowVideo(QString *why);
    ~MediaAnswerer() override;

    // A decoded picture in I420 (planes Y, U, V), valid during the call only.
    struct DecodedFrame {
        int width = 0;
        int height = 0;
        const unsigned char *planes[3] = {};
        int strides[3] = {};
    };
    // When set before the offer arrives: called on a streaming thread with
    // every decoded video frame (tests and measurements look at the pixels).
    std::function<void(const DecodedFrame &frame)> onDecodedFrame;

    // One "present-signal" data object: offer or candidate. The offer of a
    // new session ends the one before (its pipeline and figures).
    void handlePresentSignal(const nlohmann::ordered_json &data);
    std::function<void(const nlohmann::ordered_json &data)> sendPresentSignal;

    // Text on "pc-dc-control"; false when that channel is not open.
    bool sendControl(const nlohmann::ordered_json &envelope);
    bool sendChangeQuality(const QString &sessionId, int width, int height, int frameRate,
                           int decodeHeightLimit = 0);
    bool sendStopPresent(const QString &sessionId, int code = 401, const QString &text = {});
    // One binary touch message on "pc-dc"; false when that channel is not open.
    bool sendTouch(const QByteArray &message);
    // A scripted drag of one finger: down at `from`, `moves` moves to `to`,
    // the finger held there a moment, then up; one message every intervalMs.
    // dragSent() follows the last message.
    void sendDrag(TouchPoint from, TouchPoint to, int moves = 20, int intervalMs = 10);

    // Drops every packet in and out, as if the receiver vanished from the
    // network without a goodbye.
    void setNetworkDropped(bool dropped);
    // Releases the pipeline.
    void stop();

    // The current session's figures; offersReceived counts all sessions'.
    int framesDecoded() const;
    QSize frameSize() const;
    // The SDP name of the video codec being decoded; empty before.
    QString videoCodec() const { return m_decodedCodec; }
    int audioBuffers() const;
    int offersReceived() const { return m_offers; }
    QStringList openChannels() const { return m_openChannels; }
    QStringList controlMessages() const { return m_controlMessages; }

Q_SIGNALS:
    void channelOpened(const QString &label);
    void controlMessageReceived(const QString &text);
    void dragSent();

private:
    struct Engine;
    std::shared_ptr<Engine> m_engine;
    Options m_options;
    int m_offers = 0;
    std::string m_sessionId;
    QStringList m_openChannels;
    QStringList m_controlMessages;
    QString m_decodedCodec;

    void onOffer(const std::string &sdp);
    bool sendOnChannel(const char *label, const QByteArray *binary, const std::string *text);
    friend struct Engine;
};

} // namespace quorvel::receiver
