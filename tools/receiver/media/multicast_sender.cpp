/*
 * Builds a GStreamer pipeline from a text description and runs it to send a test picture, and
 * optionally a tone, as encrypted multicast. start() draws new key material before it writes the
 * description, since the key is part of that text. A non-null m_pipeline is what marks the stream
 * as running, so stop() clears it, also after a failed start.
 */
#include "receiver/media/multicast_sender.h"

#include <QRandomGenerator>

#include <gst/gst.h>

namespace quorvel::receiver {

MulticastSender::MulticastSender(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

MulticastSender::~MulticastSender() { stop(); }

bool MulticastSender::start()
{
    // Starting again ends the running stream first and replaces key() and salt(), so listeners
    // need the new values.
    stop();
    m_key.resize(16);
    m_salt.resize(14);
    // Four 32-bit words fill exactly the 16 bytes of the key.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_key.data()), 4);
    // The 14-byte salt is no multiple of four, so 16 random bytes are drawn here and the last two
    // are dropped.
    quint32 salt[4];
    QRandomGenerator::system()->fillRange(salt, 4);
    memcpy(m_salt.data(), salt, 14);
    const QString iface = m_options.interfaceName.isEmpty()
        ? QString()
        : QStringLiteral(" multicast-iface=") + m_options.interfaceName;
    // srtpenc takes the key with the salt appended as one value: 30 bytes, written as 60 hex
    // digits.
    const QString key = QString::fromLatin1((m_key + m_salt).toHex());
    const QString srtp = QStringLiteral("srtpenc key=%1 rtp-cipher=aes-128-icm rtp-auth=hmac-sha1-80 "
                                        "rtcp-cipher=aes-128-icm rtcp-auth=hmac-sha1-80")
                             .arg(key);
    // A TTL of 1 keeps routers from forwarding the packets. sync=false sends buffers without
    // waiting for the clock.
    const auto udp = [&](int port) {
        return QStringLiteral("udpsink host=%1 port=%2 auto-multicast=true ttl-mc=1 sync=false async=false%3")
            .arg(m_options.group)
            .arg(port)
            .arg(iface);
    };
    QString description =
        QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,width=%1,height=%2,framerate=30/1 ! "
                       "videoconvert ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 threads=2 ! "
                       "video/x-h264,profile=constrained-baseline ! rtph264pay config-interval=-1 pt=96 ssrc=%3 "
                       "mtu=1200 ! %4 ! %5")
            .arg(m_options.videoSize.width())
            .arg(m_options.videoSize.height())
            .arg(m_options.ssrc)
            .arg(srtp, udp(m_options.videoPort));
    // The tone is a second, unlinked branch in the same pipeline, so both streams start and stop
    // together. With toneHz 0 the description holds video only.
    if (m_options.toneHz > 0)
        description += QStringLiteral(" audiotestsrc is-live=true wave=sine volume=0.5 freq=%1 ! audioconvert ! "
                                      "audioresample ! audio/x-raw,rate=48000,channels=2 ! opusenc ! "
                                      "rtpopuspay pt=97 ssrc=%2 ! %3 ! %4")
                           .arg(m_options.toneHz)
                           .arg(m_options.ssrc + 1)
                           .arg(srtp, udp(m_options.audioPort));
    GError *error = nullptr;
    m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!m_pipeline) {
        qWarning("multicast sender: %s", error ? error->message : "no pipeline");
        g_clear_error(&error);
        return false;
    }
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // Clears m_pipeline as well, so running() is false after a failed start.
        stop();
        return false;
    }
    return true;
}

void MulticastSender::stop()
{
    if (!m_pipeline)
        return;
    // GStreamer requires an element to be in the NULL state before its last reference goes.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

} // namespace quorvel::receiver
